// The "in body" insertion mode.
#include "html/ascii.h"
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {
namespace {

// Empty text counts as white space, since both lengths are zero.
bool IsWhitespaceOnly(std::string_view text) { return LeadingWhitespace(text) == text.size(); }

}  // namespace

void TreeBuilder::InBodyCharacters(std::string_view text) {
  // NUL characters are dropped; the rest goes in as one run.
  std::string_view kept = text;
  // Text without a NUL, the usual case, is used in place; only text with one is copied into
  // scratch_.
  if (text.find('\0') != std::string_view::npos) {
    scratch_.clear();
    for (char c : text) {
      if (c != '\0') scratch_ += c;
    }
    kept = scratch_;
  }
  // A run of nothing but NULs ends here, before it can reopen formatting elements or clear
  // frameset_ok_.
  if (kept.empty()) return;
  ReconstructActiveFormattingElements();
  if (!IsWhitespaceOnly(kept)) frameset_ok_ = false;
  // The filtered run is moved out of scratch_ during the insertion, so that a use of scratch_ in
  // there cannot change the text being inserted. Moving it back keeps the allocation for the next
  // run.
  if (kept.data() == scratch_.data()) {
    std::string copy = std::move(scratch_);
    InsertCharacters(copy);
    scratch_ = std::move(copy);
  } else {
    InsertCharacters(kept);
  }
}

bool TreeBuilder::InBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InBodyCharacters(t.data);
      return true;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      return InBodyStartTag(t);
    case TokenType::kEndTag:
      return InBodyEndTag(t);
    case TokenType::kEndOfFile:
      // Open templates have to be unwound first, so the end of the file goes to the template rules
      // while any template mode is left.
      if (!template_modes_.empty()) return InTemplate(t);
      StopParsing();
      return true;
  }
  return true;
}

// Returns false when the token has been altered and must be dispatched again, true when it is
// finished with.
bool TreeBuilder::InBodyStartTag(TreeToken& t) {
  if (IsHeadContentTag(t.tag)) return InHead(t);
  if (IsBlockStartTag(t.tag)) {
    ClosePIfInButtonScope();
    InsertHtmlElement(t);
    return true;
  }
  switch (t.tag) {
    case Tag::kHtml:
      if (!open_.ContainsTag(Tag::kTemplate)) AddMissingAttributes(open_.bottom(), t);
      return true;
    case Tag::kBody:
      // The body element, when there is one, sits at index 1, right above html. Anything else
      // there means there is no body to merge attributes into.
      if (open_.size() < 2 || !open_.at(1)->Is(Tag::kBody) || open_.ContainsTag(Tag::kTemplate)) {
        return true;
      }
      frameset_ok_ = false;
      AddMissingAttributes(open_.at(1), t);
      return true;
    case Tag::kFrameset: {
      // A frameset can replace the body only while nothing of substance has been seen: <p>
      // <frameset> replaces it, <p>x<frameset> is ignored because the x cleared frameset_ok_.
      if (open_.size() < 2 || !open_.at(1)->Is(Tag::kBody) || !frameset_ok_) return true;
      Node* body = open_.at(1);
      doc_.Remove(body);
      while (open_.size() > 1) PopCurrent();
      // The mode changes only if the new element really is on the stack; otherwise the mode and
      // the stack would disagree. Tables and the marker for object follow the same rule.
      if (IsOpen(InsertHtmlElement(t))) mode_ = InsertionMode::kInFrameset;
      return true;
    }
    case Tag::kH1:
    case Tag::kH2:
    case Tag::kH3:
    case Tag::kH4:
    case Tag::kH5:
    case Tag::kH6:
      ClosePIfInButtonScope();
      // Only a heading that is the current node closes: <h1><h2> makes siblings, but <h1><b><h2>
      // nests.
      if (Node* current = open_.current();
          current->ns() == Namespace::kHtml && IsHeadingTag(current->tag())) {
        PopCurrent();
      }
      InsertHtmlElement(t);
      return true;
    case Tag::kPre:
    case Tag::kListing:
      ClosePIfInButtonScope();
      InsertHtmlElement(t);
      skip_next_newline_ = true;
      frameset_ok_ = false;
      return true;
    case Tag::kForm: {
      bool in_template = open_.ContainsTag(Tag::kTemplate);
      // form_ remembers the one open form outside templates, so a nested form tag is dropped.
      // Forms inside a template are neither limited by it nor recorded in it.
      if (form_ != nullptr && !in_template) return true;
      ClosePIfInButtonScope();
      Node* form = InsertHtmlElement(t);
      if (!in_template) form_ = form;
      return true;
    }
    case Tag::kLi:
    case Tag::kDd:
    case Tag::kDt: {
      frameset_ok_ = false;
      // The argument is true for dd and dt, which can close each other. That is why the steps
      // below use the found item's tag and not the token's: a dd tag may be closing a dt.
      if (Node* item = open_.FindListItemToClose(t.tag != Tag::kLi)) {
        GenerateImpliedEndTags(item->tag());
        open_.PopUntil(item->tag());
      }
      ClosePIfInButtonScope();
      InsertHtmlElement(t);
      return true;
    }
    case Tag::kPlaintext:
      ClosePIfInButtonScope();
      InsertHtmlElement(t);
      SwitchTokenizer(Tokenizer::State::kPlaintext, t.name);
      return true;
    case Tag::kButton:
      if (open_.HasInScope(Tag::kButton)) {
        GenerateImpliedEndTags();
        open_.PopUntil(Tag::kButton);
      }
      ReconstructActiveFormattingElements();
      InsertHtmlElement(t);
      frameset_ok_ = false;
      return true;
    case Tag::kA:
      // A second link closes the first as if its end tag had been read, so <a>1<a>2 gives
      // siblings. The adoption agency may leave the old element in either list, hence the two
      // explicit removals.
      if (Node* a = formatting_.LastAfterMarker(Tag::kA)) {
        TreeToken end_a = TreeToken::EndTag(Tag::kA);
        if (!AdoptionAgency(end_a)) AnyOtherEndTagInBody(end_a);
        formatting_.Remove(a);
        open_.Remove(a);
      }
      ReconstructActiveFormattingElements();
      InsertFormattingElement(t);
      return true;
    case Tag::kB:
    case Tag::kBig:
    case Tag::kCode:
    case Tag::kEm:
    case Tag::kFont:
    case Tag::kI:
    case Tag::kS:
    case Tag::kSmall:
    case Tag::kStrike:
    case Tag::kStrong:
    case Tag::kTt:
    case Tag::kU:
      ReconstructActiveFormattingElements();
      InsertFormattingElement(t);
      return true;
    case Tag::kNobr:
      ReconstructActiveFormattingElements();
      if (open_.HasInScope(Tag::kNobr)) {
        TreeToken end_nobr = TreeToken::EndTag(Tag::kNobr);
        if (!AdoptionAgency(end_nobr)) AnyOtherEndTagInBody(end_nobr);
        // Closing the old nobr can take other formatting elements off the stack, so they are
        // reopened a second time before the new one goes in.
        ReconstructActiveFormattingElements();
      }
      InsertFormattingElement(t);
      return true;
    case Tag::kApplet:
    case Tag::kMarquee:
    case Tag::kObject:
      ReconstructActiveFormattingElements();
      // The marker keeps formatting elements opened outside from being reopened inside this
      // element; the matching end tag clears back to it.
      if (IsOpen(InsertHtmlElement(t))) formatting_.PushMarker();
      frameset_ok_ = false;
      return true;
    case Tag::kTable:
      // In quirks mode a table stays inside an open p instead of closing it.
      if (doc_.quirks_mode() != QuirksMode::kQuirks) ClosePIfInButtonScope();
      frameset_ok_ = false;
      if (IsOpen(InsertHtmlElement(t))) mode_ = InsertionMode::kInTable;
      return true;
    case Tag::kArea:
    case Tag::kBr:
    case Tag::kEmbed:
    case Tag::kImg:
    case Tag::kKeygen:
    case Tag::kWbr:
      ReconstructActiveFormattingElements();
      // These elements hold no content, so false keeps them from staying open and swallowing what
      // follows.
      InsertHtmlElement(t, false);
      frameset_ok_ = false;
      return true;
    case Tag::kInput: {
      if (open_.HasInScope(Tag::kSelect)) open_.PopUntil(Tag::kSelect);
      ReconstructActiveFormattingElements();
      InsertHtmlElement(t, false);
      // A hidden input shows nothing, so it still lets a later frameset replace the body.
      if (!IsHiddenInput(t.attributes)) frameset_ok_ = false;
      return true;
    }
    case Tag::kParam:
    case Tag::kSource:
    case Tag::kTrack:
      InsertHtmlElement(t, false);
      return true;
    case Tag::kHr:
      ClosePIfInButtonScope();
      if (open_.HasInScope(Tag::kSelect)) GenerateImpliedEndTags();
      InsertHtmlElement(t, false);
      frameset_ok_ = false;
      return true;
    case Tag::kImage:
      // The token is renamed and false returned, so the next dispatch treats <image> exactly as
      // <img>.
      t.tag = Tag::kImg;
      t.name = TagName(Tag::kImg);
      return false;
    case Tag::kTextarea:
      InsertTextHolder(t);
      skip_next_newline_ = true;
      SwitchTokenizer(Tokenizer::State::kRcdata, t.name);
      // The mode has to be saved before kText overwrites it, as it is where parsing resumes after
      // the end tag.
      original_mode_ = mode_;
      frameset_ok_ = false;
      mode_ = InsertionMode::kText;
      return true;
    case Tag::kXmp:
      ClosePIfInButtonScope();
      ReconstructActiveFormattingElements();
      frameset_ok_ = false;
      RawTextElement(t, Tokenizer::State::kRawtext);
      return true;
    case Tag::kIframe:
      frameset_ok_ = false;
      RawTextElement(t, Tokenizer::State::kRawtext);
      return true;
    case Tag::kNoembed:
      RawTextElement(t, Tokenizer::State::kRawtext);
      return true;
    case Tag::kNoscript:
      if (scripting_) {
        RawTextElement(t, Tokenizer::State::kRawtext);
        return true;
      }
      break;
    case Tag::kSelect:
      // A select tag inside an open select acts as its end tag and inserts nothing.
      if (open_.HasInScope(Tag::kSelect)) {
        open_.PopUntil(Tag::kSelect);
        return true;
      }
      ReconstructActiveFormattingElements();
      InsertHtmlElement(t);
      frameset_ok_ = false;
      return true;
    case Tag::kOption:
      if (open_.HasInScope(Tag::kSelect)) {
        // Sparing optgroup closes a previous option but leaves the new one in the same group. A
        // new optgroup, below, spares neither.
        GenerateImpliedEndTags(Tag::kOptgroup);
      } else if (open_.current()->Is(Tag::kOption)) {
        PopCurrent();
      }
      ReconstructActiveFormattingElements();
      InsertHtmlElement(t);
      return true;
    case Tag::kOptgroup:
      if (open_.HasInScope(Tag::kSelect)) {
        GenerateImpliedEndTags();
      } else if (open_.current()->Is(Tag::kOption)) {
        PopCurrent();
      }
      ReconstructActiveFormattingElements();
      InsertHtmlElement(t);
      return true;
    case Tag::kRb:
    case Tag::kRtc:
      if (open_.HasInScope(Tag::kRuby)) GenerateImpliedEndTags();
      InsertHtmlElement(t);
      return true;
    case Tag::kRp:
    case Tag::kRt:
      // An rt or rp may sit inside an rtc, so that one stays open; rb and rtc close it.
      if (open_.HasInScope(Tag::kRuby)) GenerateImpliedEndTags(Tag::kRtc);
      InsertHtmlElement(t);
      return true;
    case Tag::kMath:
    case Tag::kSvg:
      ReconstructActiveFormattingElements();
      InsertForeignElement(t, t.tag == Tag::kMath ? Namespace::kMathml : Namespace::kSvg);
      return true;
    // Table parts and similar tags mean nothing here and are dropped, but their content is kept:
    // <div><td>x leaves x in the div.
    case Tag::kCaption:
    case Tag::kCol:
    case Tag::kColgroup:
    case Tag::kFrame:
    case Tag::kHead:
    case Tag::kTbody:
    case Tag::kTd:
    case Tag::kTfoot:
    case Tag::kTh:
    case Tag::kThead:
    case Tag::kTr:
      return true;
    default:
      break;
  }
  ReconstructActiveFormattingElements();
  InsertHtmlElement(t);
  return true;
}

bool TreeBuilder::InBodyEndTag(TreeToken& t) {
  if (IsBlockEndTag(t.tag)) {
    // An end tag with no matching element in scope is ignored. Otherwise everything above the
    // match closes too, so </div> in <div><span></div> also closes the span.
    if (!open_.HasInScope(t.tag)) return true;
    GenerateImpliedEndTags();
    open_.PopUntil(t.tag);
    return true;
  }
  switch (t.tag) {
    case Tag::kTemplate:
      return InHead(t);
    case Tag::kBody:
      if (!open_.HasInScope(Tag::kBody)) return true;
      mode_ = InsertionMode::kAfterBody;
      return true;
    case Tag::kHtml:
      if (!open_.HasInScope(Tag::kBody)) return true;
      mode_ = InsertionMode::kAfterBody;
      // Handled as </body> first; false then passes the same token to the "after body" mode.
      return false;
    case Tag::kForm:
      if (!open_.ContainsTag(Tag::kTemplate)) {
        Node* form = form_;
        form_ = nullptr;
        if (form == nullptr || !open_.HasInScope(form)) return true;
        GenerateImpliedEndTags();
        // The form is taken out from wherever it sits in the stack, not popped down to, so in
        // <form><div></form> the div stays open. form_ is already cleared by then, even when the
        // form was out of scope.
        open_.Remove(form);
        return true;
      }
      if (!open_.HasInScope(Tag::kForm)) return true;
      GenerateImpliedEndTags();
      open_.PopUntil(Tag::kForm);
      return true;
    case Tag::kP:
      // A stray </p> first opens an empty p, which is closed at once.
      if (!open_.HasInScope(Tag::kP, Scope::kButton) &&
          !IsOpen(InsertHtmlElement(TreeToken::StartTag(Tag::kP)))) {
        return true;
      }
      ClosePElement();
      return true;
    case Tag::kLi:
      if (!open_.HasInScope(Tag::kLi, Scope::kListItem)) return true;
      GenerateImpliedEndTags(Tag::kLi);
      open_.PopUntil(Tag::kLi);
      return true;
    case Tag::kDd:
    case Tag::kDt:
      if (!open_.HasInScope(t.tag)) return true;
      GenerateImpliedEndTags(t.tag);
      open_.PopUntil(t.tag);
      return true;
    case Tag::kH1:
    case Tag::kH2:
    case Tag::kH3:
    case Tag::kH4:
    case Tag::kH5:
    case Tag::kH6:
      // Any heading end tag closes any heading, so </h3> ends an open h1; the loop pops through
      // the nearest one.
      if (!open_.HasHeadingInScope()) return true;
      GenerateImpliedEndTags();
      while (!open_.empty()) {
        Node* node = open_.current();
        PopCurrent();
        if (node->ns() == Namespace::kHtml && IsHeadingTag(node->tag())) break;
      }
      return true;
    case Tag::kA:
    case Tag::kB:
    case Tag::kBig:
    case Tag::kCode:
    case Tag::kEm:
    case Tag::kFont:
    case Tag::kI:
    case Tag::kNobr:
    case Tag::kS:
    case Tag::kSmall:
    case Tag::kStrike:
    case Tag::kStrong:
    case Tag::kTt:
    case Tag::kU:
      // A false result means the adoption agency did not take the tag, which then closes like any
      // ordinary element.
      if (!AdoptionAgency(t)) AnyOtherEndTagInBody(t);
      return true;
    case Tag::kApplet:
    case Tag::kMarquee:
    case Tag::kObject:
      if (!open_.HasInScope(t.tag)) return true;
      GenerateImpliedEndTags();
      open_.PopUntil(t.tag);
      formatting_.ClearToLastMarker();
      return true;
    case Tag::kBr: {
      // </br> is treated as <br>; the fresh token drops any attributes the end tag carried.
      TreeToken br = TreeToken::StartTag(Tag::kBr);
      return InBodyStartTag(br);
    }
    default:
      AnyOtherEndTagInBody(t);
      return true;
  }
}

void TreeBuilder::AnyOtherEndTagInBody(const TreeToken& t) {
  Node* node = open_.FindForAnyOtherEndTag(t.tag, t.name);
  // Without a matching element that may be closed, the end tag has no effect.
  if (node == nullptr) return;
  GenerateImpliedEndTags(t.tag);
  open_.PopUntil(node);
}

}  // namespace html
