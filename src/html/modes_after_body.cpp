// The insertion modes after the body: after body, in frameset, after
// frameset, after after body, after after frameset.
#include "html/ascii.h"
#include "html/tree_builder.h"

namespace html {

// Handles tokens that arrive once the body or a frameset has ended, and those inside a frameset.
// Returning true means the token is used up; false means mode_ has changed and the same token must
// be run again. The two body modes fall back to InBody on unexpected content, while the frameset
// modes drop it. The html end tag moves each "after" mode on to its "after after" mode.
bool TreeBuilder::AfterBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters: {
      std::string_view whitespace = TakeLeadingWhitespace(t);
      if (!whitespace.empty()) InBodyCharacters(whitespace);
      if (t.data.empty()) return true;
      break;
    }
    case TokenType::kComment:
      // The comment goes under the bottom element of the stack, whereas AfterAfterBody puts it
      // under the document root.
      InsertComment(t.data, {open_.bottom(), nullptr});
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      break;
    case TokenType::kEndTag:
      if (t.tag == Tag::kHtml) {
        mode_ = InsertionMode::kAfterAfterBody;
        return true;
      }
      break;
    case TokenType::kEndOfFile:
      StopParsing();
      return true;
  }
  // Stray content reopens the body: for " x" the space has already been inserted above, and only
  // "x" is run again in InBody.
  mode_ = InsertionMode::kInBody;
  return false;
}

bool TreeBuilder::InFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertWhitespaceOnly(t.data);
      return true;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      switch (t.tag) {
        case Tag::kHtml:
          return InBody(t);
        case Tag::kFrameset:
          InsertHtmlElement(t);
          return true;
        case Tag::kFrame:
          InsertHtmlElement(t, false);
          return true;
        case Tag::kNoframes:
          return InHead(t);
        default:
          return true;
      }
    case TokenType::kEndTag:
      if (t.tag == Tag::kFrameset) {
        // With only the bottom element left there is no frameset to close, and popping it would
        // leave the stack empty for the check below.
        if (open_.current() == open_.bottom()) return true;
        PopCurrent();
        // Framesets nest. With html, frameset, frameset open, the first end tag leaves a frameset
        // current and the mode stays; the second leaves html current and the mode moves on.
        if (!open_.current()->Is(Tag::kFrameset)) mode_ = InsertionMode::kAfterFrameset;
      }
      return true;
    case TokenType::kEndOfFile:
      StopParsing();
      return true;
  }
  return true;
}

bool TreeBuilder::AfterFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertWhitespaceOnly(t.data);
      return true;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      if (t.tag == Tag::kNoframes) return InHead(t);
      return true;
    case TokenType::kEndTag:
      if (t.tag == Tag::kHtml) mode_ = InsertionMode::kAfterAfterFrameset;
      return true;
    case TokenType::kEndOfFile:
      StopParsing();
      return true;
  }
  return true;
}

bool TreeBuilder::AfterAfterBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::kComment:
      InsertComment(t.data, {doc_.root(), nullptr});
      return true;
    case TokenType::kDoctype:
      return InBody(t);
    case TokenType::kCharacters: {
      std::string_view whitespace = TakeLeadingWhitespace(t);
      if (!whitespace.empty()) InBodyCharacters(whitespace);
      if (t.data.empty()) return true;
      break;
    }
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      break;
    case TokenType::kEndOfFile:
      StopParsing();
      return true;
    case TokenType::kEndTag:
      break;
  }
  mode_ = InsertionMode::kInBody;
  return false;
}

bool TreeBuilder::AfterAfterFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::kComment:
      InsertComment(t.data, {doc_.root(), nullptr});
      return true;
    case TokenType::kDoctype:
      return InBody(t);
    case TokenType::kCharacters: {
      // Whitespace is kept from the whole run, not just its start: "a b\n" becomes " \n".
      scratch_.clear();
      for (char c : t.data) {
        if (IsHtmlWhitespace(c)) scratch_ += c;
      }
      // The text moves to a local so that the argument stays separate from the shared scratch_
      // during the call; moving it back afterwards lets the buffer be used again.
      std::string whitespace = std::move(scratch_);
      InBodyCharacters(whitespace);
      scratch_ = std::move(whitespace);
      return true;
    }
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      if (t.tag == Tag::kNoframes) return InHead(t);
      return true;
    case TokenType::kEndOfFile:
      StopParsing();
      return true;
    case TokenType::kEndTag:
      return true;
  }
  return true;
}

}  // namespace html
