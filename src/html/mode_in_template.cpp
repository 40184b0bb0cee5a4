// The "in template" insertion mode.
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

bool TreeBuilder::InTemplate(TreeToken& t) {
  auto switchTo = [this](InsertionMode mode) {
    if (!templateModes_.empty()) templateModes_.pop_back();
    templateModes_.push_back(mode);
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
          return switchTo(InsertionMode::kInTable);
        case Tag::kCol:
          return switchTo(InsertionMode::kInColumnGroup);
        case Tag::kTr:
          return switchTo(InsertionMode::kInTableBody);
        case Tag::kTd:
        case Tag::kTh:
          return switchTo(InsertionMode::kInRow);
        default:
          return switchTo(InsertionMode::kInBody);
      }
    case TokenType::kEndTag:
      if (t.tag == Tag::kTemplate) return InHead(t);
      return true;
    case TokenType::kEndOfFile:
      if (!open_.ContainsTag(Tag::kTemplate)) {
        StopParsing();
        return true;
      }
      open_.PopUntil(Tag::kTemplate);
      formatting_.ClearToLastMarker();
      if (!templateModes_.empty()) templateModes_.pop_back();
      ResetInsertionMode();
      return false;
  }
  return true;
}

}  // namespace html
