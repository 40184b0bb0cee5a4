// Tokens inside SVG and MathML elements.
#include "html/ascii.h"
#include "html/foreign.h"
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

bool TreeBuilder::InForeignContent(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters: {
      bool hasNul = false;
      for (char c : t.data) {
        if (c == '\0') {
          hasNul = true;
        } else if (!IsHtmlWhitespace(c)) {
          framesetOk_ = false;
        }
      }
      if (!hasNul) {
        InsertCharacters(t.data);
        return true;
      }
      std::string text;
      for (char c : t.data) {
        if (c == '\0') {
          text += "\xEF\xBF\xBD";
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
      bool breaksOut = t.type == TokenType::kStartTag
                           ? BreaksOutOfForeignContent(t.tag, t.attributes)
                           : (t.tag == Tag::kBr || t.tag == Tag::kP);
      if (breaksOut) {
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
        Namespace ns = open_.current()->ns();
        InsertForeignElement(t, ns);
        if (t.selfClosing) PopCurrent();
        return true;
      }
      Node* current = open_.current();
      if (t.tag == Tag::kScript && current->ns() == Namespace::kSvg &&
          current->tag() == Tag::kScript) {
        PopCurrent();
        return true;
      }
      for (std::size_t i = open_.size(); i-- > 0;) {
        Node* node = open_.at(i);
        if (i == 0) return true;
        if (EqualsIgnoringAsciiCase(node->name(), t.name)) {
          while (!open_.empty()) {
            bool found = open_.current() == node;
            PopCurrent();
            if (found) break;
          }
          return true;
        }
        if (open_.at(i - 1)->ns() == Namespace::kHtml) return ProcessInMode(mode_, t);
      }
      return true;
    }
    case TokenType::kEndOfFile:
      return true;
  }
  return true;
}

}  // namespace html
