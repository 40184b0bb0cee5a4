// The "in template" insertion mode.
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

// Picks the insertion mode for a template's contents from the start tag met there. switch_to
// replaces the top of template_modes_, sets mode_ and returns false, so the same token runs again
// in the new mode. Head content and the template end tag go to InHead, and text, comments and
// doctypes go to InBody.
bool TreeBuilder::InTemplate(TreeToken& t) {
  auto switch_to = [this](InsertionMode mode) {
    if (!template_modes_.empty()) template_modes_.pop_back();
    template_modes_.push_back(mode);
    mode_ = mode;
    return false;
  };
  switch (t.type) {
    case TokenType::kCharacters:
    case TokenType::kComment:
    case TokenType::kDoctype:
      return InBody(t);
    case TokenType::kStartTag:
      if (IsHeadContentTag(t.tag)) return InHead(t);
      switch (t.tag) {
        case Tag::kCaption:
        case Tag::kColgroup:
        case Tag::kTbody:
        case Tag::kTfoot:
        case Tag::kThead:
          return switch_to(InsertionMode::kInTable);
        case Tag::kCol:
          return switch_to(InsertionMode::kInColumnGroup);
        case Tag::kTr:
          return switch_to(InsertionMode::kInTableBody);
        case Tag::kTd:
        case Tag::kTh:
          return switch_to(InsertionMode::kInRow);
        default:
          return switch_to(InsertionMode::kInBody);
      }
    case TokenType::kEndTag:
      if (t.tag == Tag::kTemplate) return InHead(t);
      return true;
    case TokenType::kEndOfFile:
      if (!open_.ContainsTag(Tag::kTemplate)) {
        StopParsing();
        return true;
      }
      // Each pass at end of file closes one template and returns false, so with two nested
      // templates the token comes back until none is open and StopParsing runs.
      open_.PopUntil(Tag::kTemplate);
      formatting_.ClearToLastMarker();
      if (!template_modes_.empty()) template_modes_.pop_back();
      ResetInsertionMode();
      return false;
  }
  return true;
}

}  // namespace html
