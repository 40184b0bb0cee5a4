// The insertion modes up to the body: initial, before html, before head,
// in head, in head noscript, after head; and the text mode.
#include "html/quirks.h"
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

// Builds the html, head and body elements, whether or not the input spells them out. Each handler
// returns true when it has used the token, or creates or closes an element, changes mode_ and
// returns false so that the next mode sees the same token. A document that is just a p start tag
// thus runs through Initial, BeforeHtml, BeforeHead, InHead and AfterHead before InBody gets it.
// Text serves elements whose content is plain characters and returns to original_mode_.
bool TreeBuilder::Initial(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      TakeLeadingWhitespace(t);
      if (t.data.empty()) return true;
      break;
    case TokenType::kComment:
      InsertComment(t.data, {doc_.root(), nullptr});
      return true;
    case TokenType::kDoctype: {
      // Missing ids reach the doctype node as empty strings, but QuirksModeForDoctype gets the
      // source token and can still tell a missing id from an empty one.
      const Token& d = *t.source;
      doc_.Append(doc_.root(), doc_.CreateDoctype(d.name, d.has_public_id ? d.public_id : "",
                                                  d.has_system_id ? d.system_id : ""));
      doc_.set_quirks_mode(QuirksModeForDoctype(d));
      mode_ = InsertionMode::kBeforeHtml;
      return true;
    }
    default:
      break;
  }
  // Anything other than whitespace, a comment or a doctype means the document has no doctype,
  // which selects quirks mode.
  doc_.set_quirks_mode(QuirksMode::kQuirks);
  mode_ = InsertionMode::kBeforeHtml;
  return false;
}

bool TreeBuilder::BeforeHtml(TreeToken& t) {
  switch (t.type) {
    case TokenType::kDoctype:
      return true;
    case TokenType::kComment:
      InsertComment(t.data, {doc_.root(), nullptr});
      return true;
    case TokenType::kCharacters:
      // The result is discarded on purpose: whitespace before the html element makes no node, and
      // what is left in t.data decides whether the element is implied.
      TakeLeadingWhitespace(t);
      if (t.data.empty()) return true;
      break;
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) {
        Node* html = CreateElement(t, Namespace::kHtml);
        doc_.Append(doc_.root(), html);
        open_.Push(html);
        mode_ = InsertionMode::kBeforeHead;
        return true;
      }
      break;
    case TokenType::kEndTag:
      // Only these four end tags imply the html element; others are dropped without changing the
      // mode.
      if (t.tag != Tag::kHead && t.tag != Tag::kBody && t.tag != Tag::kHtml && t.tag != Tag::kBr) {
        return true;
      }
      break;
    case TokenType::kEndOfFile:
      break;
  }
  Node* html = CreateElement(TreeToken::StartTag(Tag::kHtml), Namespace::kHtml);
  doc_.Append(doc_.root(), html);
  open_.Push(html);
  mode_ = InsertionMode::kBeforeHead;
  return false;
}

bool TreeBuilder::BeforeHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      TakeLeadingWhitespace(t);
      if (t.data.empty()) return true;
      break;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      if (t.tag == Tag::kHead) {
        // head_ outlives the head's time on the stack, because AfterHead pushes it again for late
        // head content.
        head_ = InsertHtmlElement(t);
        mode_ = InsertionMode::kInHead;
        return true;
      }
      break;
    case TokenType::kEndTag:
      if (t.tag != Tag::kHead && t.tag != Tag::kBody && t.tag != Tag::kHtml && t.tag != Tag::kBr) {
        return true;
      }
      break;
    case TokenType::kEndOfFile:
      break;
  }
  head_ = InsertHtmlElement(TreeToken::StartTag(Tag::kHead));
  mode_ = InsertionMode::kInHead;
  return false;
}

// Also serves other modes, which pass it tokens such as style or template tags. Those callers must
// send only tokens that return inside the switch: whatever reaches the end pops the current
// element as if it were the head and changes mode_.
bool TreeBuilder::InHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertCharacters(TakeLeadingWhitespace(t));
      if (t.data.empty()) return true;
      break;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      switch (t.tag) {
        case Tag::kHtml:
          return InBody(t);
        case Tag::kBase:
        case Tag::kBasefont:
        case Tag::kBgsound:
        case Tag::kLink:
          InsertHtmlElement(t, false);
          return true;
        case Tag::kMeta:
          InsertHtmlElement(t, false);
          ObserveMetaInHead(t);
          return true;
        case Tag::kTitle:
          RawTextElement(t, Tokenizer::State::kRcdata);
          return true;
        case Tag::kNoscript:
          // Without scripting the noscript content is parsed as markup in its own mode; with
          // scripting it is read as raw text.
          if (!scripting_) {
            if (IsOpen(InsertHtmlElement(t))) mode_ = InsertionMode::kInHeadNoscript;
            return true;
          }
          RawTextElement(t, Tokenizer::State::kRawtext);
          return true;
        case Tag::kNoframes:
        case Tag::kStyle:
          RawTextElement(t, Tokenizer::State::kRawtext);
          return true;
        case Tag::kScript:
          RawTextElement(t, Tokenizer::State::kScriptData);
          return true;
        case Tag::kTemplate:
          // The marker and the template_modes_ entry are added only if the element really is open,
          // because the end tag removes one of each along with it.
          if (!IsOpen(InsertHtmlElement(t))) return true;
          formatting_.PushMarker();
          frameset_ok_ = false;
          mode_ = InsertionMode::kInTemplate;
          template_modes_.push_back(InsertionMode::kInTemplate);
          return true;
        case Tag::kHead:
          return true;
        default:
          break;
      }
      break;
    case TokenType::kEndTag:
      switch (t.tag) {
        case Tag::kHead:
          PopCurrent();
          mode_ = InsertionMode::kAfterHead;
          return true;
        case Tag::kBody:
        case Tag::kHtml:
        case Tag::kBr:
          break;
        case Tag::kTemplate:
          // Without an open template, PopUntil would empty the whole stack, so the end tag is
          // ignored.
          if (!open_.ContainsTag(Tag::kTemplate)) return true;
          GenerateImpliedEndTags(Tag::kUnknown, true);
          open_.PopUntil(Tag::kTemplate);
          formatting_.ClearToLastMarker();
          if (!template_modes_.empty()) template_modes_.pop_back();
          // The stack and template_modes_ must already be unwound here, so that the mode is chosen
          // for what surrounds the closed template.
          ResetInsertionMode();
          return true;
        default:
          return true;
      }
      break;
    case TokenType::kEndOfFile:
      break;
  }
  // Reached by content that does not belong in a head: the head is closed and the token goes to
  // AfterHead.
  PopCurrent();
  mode_ = InsertionMode::kAfterHead;
  return false;
}

bool TreeBuilder::InHeadNoscript(TreeToken& t) {
  switch (t.type) {
    case TokenType::kDoctype:
      return true;
    case TokenType::kCharacters: {
      InsertCharacters(TakeLeadingWhitespace(t));
      if (t.data.empty()) return true;
      break;
    }
    case TokenType::kComment:
      return InHead(t);
    case TokenType::kStartTag:
      switch (t.tag) {
        case Tag::kHtml:
          return InBody(t);
        case Tag::kBasefont:
        case Tag::kBgsound:
        case Tag::kLink:
        case Tag::kMeta:
        case Tag::kNoframes:
        case Tag::kStyle:
          return InHead(t);
        case Tag::kHead:
        case Tag::kNoscript:
          return true;
        default:
          break;
      }
      break;
    case TokenType::kEndTag:
      if (t.tag == Tag::kNoscript) {
        PopCurrent();
        mode_ = InsertionMode::kInHead;
        return true;
      }
      // A br end tag falls through and closes noscript, then InHead closes the head and AfterHead
      // creates the body, so InBody finally handles it. Other end tags are dropped.
      if (t.tag != Tag::kBr) return true;
      break;
    case TokenType::kEndOfFile:
      break;
  }
  PopCurrent();
  mode_ = InsertionMode::kInHead;
  return false;
}

bool TreeBuilder::AfterHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertCharacters(TakeLeadingWhitespace(t));
      if (t.data.empty()) return true;
      break;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      switch (t.tag) {
        case Tag::kHtml:
          return InBody(t);
        case Tag::kBody:
          // When HeadOnlyRunEnds returns true the token counts as used and no body or frameset is
          // created; the check comes before every insertion of either in this method.
          if (HeadOnlyRunEnds()) return true;
          InsertHtmlElement(t);
          // Only an explicit body tag clears the flag. The body implied at the end of this method
          // leaves it as it was.
          frameset_ok_ = false;
          mode_ = InsertionMode::kInBody;
          return true;
        case Tag::kFrameset:
          if (HeadOnlyRunEnds()) return true;
          InsertHtmlElement(t);
          mode_ = InsertionMode::kInFrameset;
          return true;
        case Tag::kHead:
          return true;
        default:
          if (IsHeadContentTag(t.tag)) {
            // Head content after the head goes back into the head.
            open_.Push(head_);
            bool done = InHead(t);
            // Remove is used rather than a pop because InHead may have left a new element above
            // the head: html, head, style must become html, style.
            open_.Remove(head_);
            return done;
          }
          break;
      }
      break;
    case TokenType::kEndTag:
      if (t.tag == Tag::kTemplate) return InHead(t);
      if (t.tag != Tag::kBody && t.tag != Tag::kHtml && t.tag != Tag::kBr) return true;
      break;
    case TokenType::kEndOfFile:
      break;
  }
  if (HeadOnlyRunEnds()) return true;
  InsertHtmlElement(TreeToken::StartTag(Tag::kBody));
  mode_ = InsertionMode::kInBody;
  return false;
}

// Both ways out pop the element and restore original_mode_, but an end tag is used up while end of
// file returns false, so that the restored mode can finish the document.
bool TreeBuilder::Text(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertCharacters(t.data);
      return true;
    case TokenType::kEndOfFile:
      PopCurrent();
      mode_ = original_mode_;
      return false;
    case TokenType::kEndTag:
      PopCurrent();
      mode_ = original_mode_;
      return true;
    default:
      return true;
  }
}

}  // namespace html
