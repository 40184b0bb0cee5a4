// Tokens inside SVG and MathML elements.
#include "base/utf8.h"
#include "html/ascii.h"
#include "html/foreign.h"
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

// True means the token is used up. False can come only from ProcessInMode and has to reach the
// caller, since the token then still needs handling.
bool TreeBuilder::InForeignContent(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters: {
      // A NUL does not clear frameset_ok_ by itself; only a character that is neither NUL nor
      // white space does.
      bool has_nul = false;
      for (char c : t.data) {
        if (c == '\0') {
          has_nul = true;
        } else if (!IsHtmlWhitespace(c)) {
          frameset_ok_ = false;
        }
      }
      if (!has_nul) {
        InsertCharacters(t.data);
        return true;
      }
      // Each NUL becomes a replacement character here, whereas the "in body" mode drops it.
      std::string text;
      for (char c : t.data) {
        if (c == '\0') {
          text += base::kReplacementCharacter;
        } else {
          text += c;
        }
      }
      InsertCharacters(text);
      return true;
    }
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
    case TokenType::kEndTag: {
      bool breaks_out = t.type == TokenType::kStartTag
                            ? BreaksOutOfForeignContent(t.tag, t.attributes)
                            : (t.tag == Tag::kBr || t.tag == Tag::kP);
      if (breaks_out) {
        // For <svg><g><div>, this pops g and svg, and div is then handled by the current mode as
        // ordinary HTML. An integration point stops the popping because HTML content is allowed
        // inside it.
        while (Node* node = open_.current()) {
          if (node->ns() == Namespace::kHtml || IsMathmlTextIntegrationPoint(node) ||
              IsHtmlIntegrationPoint(node)) {
            break;
          }
          PopCurrent();
        }
        return ProcessInMode(mode_, t);
      }
      if (t.type == TokenType::kStartTag) {
        // A foreign child takes its parent's namespace, so g inside svg is an SVG element.
        Namespace ns = open_.current()->ns();
        InsertForeignElement(t, ns);
        return true;
      }
      Node* current = open_.current();
      if (t.tag == Tag::kScript && current->ns() == Namespace::kSvg &&
          current->tag() == Tag::kScript) {
        PopCurrent();
        return true;
      }
      // The topmost foreign element of that name above the HTML elements
      // closes; without one the HTML rules take the tag.
      Node* node = open_.FindForForeignEndTag(t.name);
      if (node == nullptr) return ProcessInMode(mode_, t);
      open_.PopUntil(node);
      return true;
    }
    case TokenType::kEndOfFile:
      return true;
  }
  return true;
}

}  // namespace html
