// The tokenizer's state machine, written state by state in the order and
// with the names of the HTML standard's tokenization section: one member
// function per state, and Run() dispatching on the current state. This file
// holds the states most input passes through (data, the text states, tags,
// attributes, CDATA); the script data, comment and DOCTYPE families are in
// tokenizer_script.cpp, tokenizer_comment.cpp and tokenizer_doctype.cpp, the
// character reference states in tokenizer_char_ref.cpp, the fast path of the
// tag states in tokenizer_fast_tag.cpp.
//
// Bytes drive the machine: every byte that matters to a state is ASCII, so
// other bytes (valid UTF-8 or not) are copied through as "anything else".
// Character runs are gathered as a slice of the input while they stay
// contiguous and copied into a buffer only when a reference or a replaced NUL
// breaks the slice. Parse errors are not reported.
#include "html/tokenizer.h"

#include <string>

#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

const Token& Tokenizer::Impl::Next() {
  if (other_pending) {
    other_pending = false;
    return other;
  }
  if (eof_returned) return other;
  if (eof_pending) {
    ResetOther(TokenType::kEndOfFile);
    eof_returned = true;
    return other;
  }
  text.clear();
  spilled = false;
  slice_begin = slice_end = 0;
  emitted = have_other = false;
  Run();
  if (!have_other) {  // the end of the input
    ResetOther(TokenType::kEndOfFile);
    eof_returned = true;
  }
  if (!HasText()) return other;
  characters.type = TokenType::kCharacters;
  characters.data = spilled ? std::string_view(text)
                            : std::string_view(in + slice_begin, slice_end - slice_begin);
  other_pending = true;
  return characters;
}

// ---------------------------------------------------------------------------
// Data state. Fast path: the plain text up to the next '<', '&' or NUL is
// taken in one bulk scan.
void Tokenizer::Impl::DataState() {
  const size_t end = FindStop(in, pos, size, '<', '&');
  if (end > pos) EmitInput(pos, end);
  pos = end;
  const int c = Consume();
  if (c == '&') {
    CharacterReferenceState(State::kData);
  } else if (c == '<') {
    markup_start = pos - 1;
    // The tag open state at once, without a turn of Run()'s loop; it sets
    // the state it leaves for on every path.
    TagOpenState();
  } else if (c == 0) {
    EmitCurrent();  // the tree builder decides about NUL here
  } else {
    EmitEof();
  }
}

// RCDATA, RAWTEXT, script data and PLAINTEXT states: the standard writes
// them as one pattern. Fast path: the text up to the next byte the state
// acts on is taken in one bulk scan.
void Tokenizer::Impl::TextState(State self, bool references, State less_than_sign) {
  const bool tags = less_than_sign != State::kData;
  const size_t end = FindStop(in, pos, size, tags ? '<' : '\0', references ? '&' : '\0');
  if (end > pos) EmitInput(pos, end);
  pos = end;
  const int c = Consume();
  if (references && c == '&') {
    CharacterReferenceState(self);
  } else if (tags && c == '<') {
    markup_start = pos - 1;
    state = less_than_sign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
  } else {
    EmitEof();
  }
}

// RCDATA state
void Tokenizer::Impl::RcdataState() { TextState(State::kRcdata, true, State::kRcdataLessThanSign); }

// RAWTEXT state
void Tokenizer::Impl::RawtextState() {
  TextState(State::kRawtext, false, State::kRawtextLessThanSign);
}

// Script data state
void Tokenizer::Impl::ScriptDataState() {
  TextState(State::kScriptData, false, State::kScriptDataLessThanSign);
}

// PLAINTEXT state
void Tokenizer::Impl::PlaintextState() { TextState(State::kPlaintext, false, State::kData); }

// ---------------------------------------------------------------------------
// Tag open state. `markup_start` is at the '<'.
void Tokenizer::Impl::TagOpenState() {
  // Fast path: "<x" or "</x" with x a letter may start a tag of the usual
  // shape, which TagFastPath reads whole.
  const bool end_tag = pos + 1 < size && in[pos] == '/';
  const size_t name = end_tag ? pos + 1 : pos;
  if (name < size && IsAlpha(static_cast<unsigned char>(in[name]))) {
    pos = name;
    if (TagFastPath(end_tag)) {
      state = State::kData;
      return;
    }
    pos = markup_start + 1;
  }
  const int c = Consume();
  if (c == '!') {
    state = State::kMarkupDeclarationOpen;
  } else if (c == '/') {
    state = State::kEndTagOpen;
  } else if (IsAlpha(c)) {
    StartTag(false);
    Reconsume(c);
    state = State::kTagName;
  } else if (c == '?') {
    StartComment();
    Reconsume(c);
    state = State::kBogusComment;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kData;
  }
}

// End tag open state
void Tokenizer::Impl::EndTagOpenState() {
  const int c = Consume();
  if (IsAlpha(c)) {
    StartTag(true);
    Reconsume(c);
    state = State::kTagName;
  } else if (c == '>') {
    state = State::kData;
  } else if (c == kEof) {
    EmitInput(markup_start, pos);
    EmitEof();
  } else {
    StartComment();
    Reconsume(c);
    state = State::kBogusComment;
  }
}

// Tag name state. Fast path: a bulk scan up to the next byte that is not
// taken as it is.
void Tokenizer::Impl::TagNameState() {
  const size_t end = Scan(pos, kStopTagName);
  tag_name.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeAttributeName;
  } else if (c == '/') {
    state = State::kSelfClosingStartTag;
  } else if (c == '>') {
    state = State::kData;
    EmitTag();
  } else if (c == 0) {
    tag_name.append(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    tag_name.push_back(Lower(c));
  }
}

// The less-than sign state of RCDATA and of RAWTEXT.
void Tokenizer::Impl::TextLessThanSignState(State text_state, State end_tag_open) {
  const int c = Consume();
  if (c == '/') {
    state = end_tag_open;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = text_state;
  }
}

// RCDATA less-than sign state
void Tokenizer::Impl::RcdataLessThanSignState() {
  TextLessThanSignState(State::kRcdata, State::kRcdataEndTagOpen);
}

// RCDATA end tag open state
void Tokenizer::Impl::RcdataEndTagOpenState() {
  TextEndTagOpenState(State::kRcdata, State::kRcdataEndTagName);
}

// RCDATA end tag name state
void Tokenizer::Impl::RcdataEndTagNameState() { TextEndTagNameState(State::kRcdata); }

// RAWTEXT less-than sign state
void Tokenizer::Impl::RawtextLessThanSignState() {
  TextLessThanSignState(State::kRawtext, State::kRawtextEndTagOpen);
}

// RAWTEXT end tag open state
void Tokenizer::Impl::RawtextEndTagOpenState() {
  TextEndTagOpenState(State::kRawtext, State::kRawtextEndTagName);
}

// RAWTEXT end tag name state
void Tokenizer::Impl::RawtextEndTagNameState() { TextEndTagNameState(State::kRawtext); }

// ---------------------------------------------------------------------------
// Before attribute name state
void Tokenizer::Impl::BeforeAttributeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '/' || c == '>' || c == kEof) {
    Reconsume(c);
    state = State::kAfterAttributeName;
  } else if (c == '=') {
    StartAttribute();
    attr_bytes.push_back('=');
    state = State::kAttributeName;
  } else {
    StartAttribute();
    Reconsume(c);
    state = State::kAttributeName;
  }
}

// Attribute name state. Fast path: a bulk scan up to the next byte that is
// not taken as it is.
void Tokenizer::Impl::AttributeNameState() {
  const size_t end = Scan(pos, kStopAttributeName);
  attr_bytes.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (IsWhitespace(c) || c == '/' || c == '>' || c == kEof) {
    EndAttributeName();
    Reconsume(c);
    state = State::kAfterAttributeName;
  } else if (c == '=') {
    EndAttributeName();
    state = State::kBeforeAttributeValue;
  } else if (c == 0) {
    attr_bytes.append(kReplacement);
  } else {
    attr_bytes.push_back(Lower(c));
  }
}

// After attribute name state
void Tokenizer::Impl::AfterAttributeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '/') {
    state = State::kSelfClosingStartTag;
  } else if (c == '=') {
    state = State::kBeforeAttributeValue;
  } else if (c == '>') {
    state = State::kData;
    EmitTag();
  } else if (c == kEof) {
    EmitEof();
  } else {
    StartAttribute();
    Reconsume(c);
    state = State::kAttributeName;
  }
}

// Before attribute value state
void Tokenizer::Impl::BeforeAttributeValueState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '"') {
    state = State::kAttributeValueDoubleQuoted;
  } else if (c == '\'') {
    state = State::kAttributeValueSingleQuoted;
  } else if (c == '>') {
    state = State::kData;
    EmitTag();
  } else {
    Reconsume(c);
    state = State::kAttributeValueUnquoted;
  }
}

// The attribute value (double-quoted) and (single-quoted) states. Fast path:
// a bulk scan up to the closing quote, '&' or NUL.
void Tokenizer::Impl::AttributeValueQuotedState(char quote) {
  const size_t end = FindStop(in, pos, size, quote, '&');
  attr_bytes.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (c == quote) {
    state = State::kAfterAttributeValueQuoted;
  } else if (c == '&') {
    CharacterReferenceState(state);
  } else if (c == 0) {
    attr_bytes.append(kReplacement);
  } else {
    EmitEof();
  }
}

// Attribute value (double-quoted) state
void Tokenizer::Impl::AttributeValueDoubleQuotedState() { AttributeValueQuotedState('"'); }

// Attribute value (single-quoted) state
void Tokenizer::Impl::AttributeValueSingleQuotedState() { AttributeValueQuotedState('\''); }

// Attribute value (unquoted) state. Fast path: a bulk scan up to the next
// byte that is not taken as it is.
void Tokenizer::Impl::AttributeValueUnquotedState() {
  const size_t end = Scan(pos, kStopUnquoted);
  attr_bytes.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeAttributeName;
  } else if (c == '&') {
    CharacterReferenceState(State::kAttributeValueUnquoted);
  } else if (c == '>') {
    state = State::kData;
    EmitTag();
  } else if (c == 0) {
    attr_bytes.append(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    attr_bytes.push_back(static_cast<char>(c));
  }
}

// After attribute value (quoted) state
void Tokenizer::Impl::AfterAttributeValueQuotedState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeAttributeName;
  } else if (c == '/') {
    state = State::kSelfClosingStartTag;
  } else if (c == '>') {
    state = State::kData;
    EmitTag();
  } else if (c == kEof) {
    EmitEof();
  } else {
    Reconsume(c);
    state = State::kBeforeAttributeName;
  }
}

// Self-closing start tag state
void Tokenizer::Impl::SelfClosingStartTagState() {
  const int c = Consume();
  if (c == '>') {
    self_closing = true;
    state = State::kData;
    EmitTag();
  } else if (c == kEof) {
    EmitEof();
  } else {
    Reconsume(c);
    state = State::kBeforeAttributeName;
  }
}

// ---------------------------------------------------------------------------
// CDATA section state. Fast path: a bulk scan up to the next ']' or NUL.
void Tokenizer::Impl::CdataSectionState() {
  const size_t end = FindStop(in, pos, size, ']', '\0');
  if (end > pos) EmitInput(pos, end);
  pos = end;
  const int c = Consume();
  if (c == ']') {
    state = State::kCdataSectionBracket;
  } else if (c == 0) {
    EmitCurrent();
  } else {
    EmitEof();
  }
}

// CDATA section bracket state
void Tokenizer::Impl::CdataSectionBracketState() {
  const int c = Consume();
  if (c == ']') {
    state = State::kCdataSectionEnd;
  } else {
    EmitBytes("]");
    Reconsume(c);
    state = State::kCdataSection;
  }
}

// CDATA section end state
void Tokenizer::Impl::CdataSectionEndState() {
  const int c = Consume();
  if (c == ']') {
    EmitBytes("]");
  } else if (c == '>') {
    state = State::kData;
  } else {
    EmitBytes("]]");
    Reconsume(c);
    state = State::kCdataSection;
  }
}

// ---------------------------------------------------------------------------

void Tokenizer::Impl::Run() {
  while (!emitted) {
    switch (state) {
#define NEWSBRIEF_HTML_TOKENIZER_TO_SCRIPT(name) \
  case State::k##name:                           \
    RunScriptStates();                           \
    break;
#define NEWSBRIEF_HTML_TOKENIZER_TO_COMMENT(name) \
  case State::k##name:                            \
    RunCommentStates();                           \
    break;
#define NEWSBRIEF_HTML_TOKENIZER_TO_DOCTYPE(name) \
  case State::k##name:                            \
    RunDoctypeStates();                           \
    break;
      NEWSBRIEF_HTML_TOKENIZER_STATES(
          NEWSBRIEF_HTML_TOKENIZER_CASE, NEWSBRIEF_HTML_TOKENIZER_TO_SCRIPT,
          NEWSBRIEF_HTML_TOKENIZER_TO_COMMENT, NEWSBRIEF_HTML_TOKENIZER_TO_DOCTYPE)
#undef NEWSBRIEF_HTML_TOKENIZER_TO_SCRIPT
#undef NEWSBRIEF_HTML_TOKENIZER_TO_COMMENT
#undef NEWSBRIEF_HTML_TOKENIZER_TO_DOCTYPE
    }
  }
}

Tokenizer::Tokenizer(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
Tokenizer::~Tokenizer() = default;

const Token& Tokenizer::Next() { return impl_->Next(); }

void Tokenizer::SetState(State state) { impl_->state = state; }

void Tokenizer::SetLastStartTag(std::string_view name) { impl_->last_start_tag.assign(name); }

void Tokenizer::SetCdataAllowed(bool allowed) { impl_->cdata_allowed = allowed; }

}  // namespace html
