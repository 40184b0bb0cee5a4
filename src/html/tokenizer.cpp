// The tokenizer's state machine, written state by state in the order and
// with the names of the HTML standard's tokenization section: one member
// function per state (DataState() ... CdataSectionEndState(); the character
// reference states are in tokenizer_char_ref.cpp, the fast path of the tag
// states in tokenizer_fast_tag.cpp), and Run() dispatching on the current
// state.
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

// The end tag open state of RCDATA, RAWTEXT, script data and escaped script
// data.
void Tokenizer::Impl::TextEndTagOpenState(State text_state, State end_tag_name) {
  const int c = Consume();
  Reconsume(c);
  if (IsAlpha(c)) {
    StartTag(true);
    state = end_tag_name;
  } else {
    EmitInput(markup_start, pos);
    state = text_state;
  }
}

// The end tag name state of RCDATA, RAWTEXT, script data and escaped script
// data. What the standard keeps in the temporary buffer is the input from
// `markup_start` on.
void Tokenizer::Impl::TextEndTagNameState(State text_state) {
  const int c = Consume();
  if (IsAlpha(c)) {
    tag_name.push_back(Lower(c));
    return;
  }
  if (AppropriateEndTag()) {
    if (IsWhitespace(c)) {
      state = State::kBeforeAttributeName;
      return;
    }
    if (c == '/') {
      state = State::kSelfClosingStartTag;
      return;
    }
    if (c == '>') {
      state = State::kData;
      EmitTag();
      return;
    }
  }
  Reconsume(c);
  EmitInput(markup_start, pos);
  state = text_state;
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
// Script data less-than sign state
void Tokenizer::Impl::ScriptDataLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    state = State::kScriptDataEndTagOpen;
  } else if (c == '!') {
    EmitInput(markup_start, pos);
    state = State::kScriptDataEscapeStart;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data end tag open state
void Tokenizer::Impl::ScriptDataEndTagOpenState() {
  TextEndTagOpenState(State::kScriptData, State::kScriptDataEndTagName);
}

// Script data end tag name state
void Tokenizer::Impl::ScriptDataEndTagNameState() { TextEndTagNameState(State::kScriptData); }

// Script data escape start state
void Tokenizer::Impl::ScriptDataEscapeStartState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapeStartDash;
  } else {
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data escape start dash state
void Tokenizer::Impl::ScriptDataEscapeStartDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDashDash;
  } else {
    Reconsume(c);
    state = State::kScriptData;
  }
}

// Script data escaped state
void Tokenizer::Impl::ScriptDataEscapedState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDash;
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
  }
}

// Script data escaped dash state
void Tokenizer::Impl::ScriptDataEscapedDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataEscapedDashDash;
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped dash dash state
void Tokenizer::Impl::ScriptDataEscapedDashDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
  } else if (c == '<') {
    markup_start = pos - 1;
    state = State::kScriptDataEscapedLessThanSign;
  } else if (c == '>') {
    EmitCurrent();
    state = State::kScriptData;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped less-than sign state
void Tokenizer::Impl::ScriptDataEscapedLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    state = State::kScriptDataEscapedEndTagOpen;
  } else if (IsAlpha(c)) {
    temp.clear();
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptDataDoubleEscapeStart;
  } else {
    EmitInput(markup_start, markup_start + 1);
    Reconsume(c);
    state = State::kScriptDataEscaped;
  }
}

// Script data escaped end tag open state
void Tokenizer::Impl::ScriptDataEscapedEndTagOpenState() {
  TextEndTagOpenState(State::kScriptDataEscaped, State::kScriptDataEscapedEndTagName);
}

// Script data escaped end tag name state
void Tokenizer::Impl::ScriptDataEscapedEndTagNameState() {
  TextEndTagNameState(State::kScriptDataEscaped);
}

// The script data double escape start and end states, which the standard
// writes as mirror images.
void Tokenizer::Impl::DoubleEscapeBoundaryState(State on_script, State otherwise) {
  const int c = Consume();
  if (IsWhitespace(c) || c == '/' || c == '>') {
    EmitCurrent();
    state = temp == "script" ? on_script : otherwise;
  } else if (IsAlpha(c)) {
    temp.push_back(Lower(c));
    EmitCurrent();
  } else {
    Reconsume(c);
    state = otherwise;
  }
}

// Script data double escape start state
void Tokenizer::Impl::ScriptDataDoubleEscapeStartState() {
  DoubleEscapeBoundaryState(State::kScriptDataDoubleEscaped, State::kScriptDataEscaped);
}

// Script data double escaped state
void Tokenizer::Impl::ScriptDataDoubleEscapedState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedDash;
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
  }
}

// Script data double escaped dash state
void Tokenizer::Impl::ScriptDataDoubleEscapedDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedDashDash;
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataDoubleEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escaped dash dash state
void Tokenizer::Impl::ScriptDataDoubleEscapedDashDashState() {
  const int c = Consume();
  if (c == '-') {
    EmitCurrent();
  } else if (c == '<') {
    EmitCurrent();
    state = State::kScriptDataDoubleEscapedLessThanSign;
  } else if (c == '>') {
    EmitCurrent();
    state = State::kScriptData;
  } else if (c == 0) {
    EmitBytes(kReplacement);
    state = State::kScriptDataDoubleEscaped;
  } else if (c == kEof) {
    EmitEof();
  } else {
    EmitCurrent();
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escaped less-than sign state
void Tokenizer::Impl::ScriptDataDoubleEscapedLessThanSignState() {
  const int c = Consume();
  if (c == '/') {
    temp.clear();
    EmitCurrent();
    state = State::kScriptDataDoubleEscapeEnd;
  } else {
    Reconsume(c);
    state = State::kScriptDataDoubleEscaped;
  }
}

// Script data double escape end state
void Tokenizer::Impl::ScriptDataDoubleEscapeEndState() {
  DoubleEscapeBoundaryState(State::kScriptDataEscaped, State::kScriptDataDoubleEscaped);
}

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
// Bogus comment state
void Tokenizer::Impl::BogusCommentState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else if (c == 0) {
    comment.append(kReplacement);
  } else {
    comment.push_back(static_cast<char>(c));
  }
}

// Markup declaration open state
void Tokenizer::Impl::MarkupDeclarationOpenState() {
  const std::string_view rest = Rest();
  if (rest.starts_with("--")) {
    pos += 2;
    StartComment();
    state = State::kCommentStart;
  } else if (StartsWithIgnoringCase(rest, "doctype")) {
    pos += 7;
    state = State::kDoctype;
  } else if (rest.starts_with("[CDATA[")) {
    pos += 7;
    if (cdata_allowed) {
      state = State::kCdataSection;
    } else {
      StartComment();
      comment = "[CDATA[";
      state = State::kBogusComment;
    }
  } else {
    StartComment();
    state = State::kBogusComment;
  }
}

// Comment start state
void Tokenizer::Impl::CommentStartState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentStartDash;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment start dash state
void Tokenizer::Impl::CommentStartDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentEnd;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.push_back('-');
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment state. Fast path: a bulk scan up to the next '<', '-' or NUL.
void Tokenizer::Impl::CommentState() {
  const size_t end = FindStop(in, pos, size, '<', '-');
  comment.append(in + pos, end - pos);
  pos = end;
  const int c = Consume();
  if (c == '<') {
    comment.push_back('<');
    state = State::kCommentLessThanSign;
  } else if (c == '-') {
    state = State::kCommentEndDash;
  } else if (c == 0) {
    comment.append(kReplacement);
  } else {
    EmitCommentAndEof();
  }
}

// Comment less-than sign state
void Tokenizer::Impl::CommentLessThanSignState() {
  const int c = Consume();
  if (c == '!') {
    comment.push_back('!');
    state = State::kCommentLessThanSignBang;
  } else if (c == '<') {
    comment.push_back('<');
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment less-than sign bang state
void Tokenizer::Impl::CommentLessThanSignBangState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentLessThanSignBangDash;
  } else {
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment less-than sign bang dash state
void Tokenizer::Impl::CommentLessThanSignBangDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentLessThanSignBangDashDash;
  } else {
    Reconsume(c);
    state = State::kCommentEndDash;
  }
}

// Comment less-than sign bang dash dash state: whatever comes ('>', the end
// of the input or a nested-comment parse error), the comment end state
// takes it.
void Tokenizer::Impl::CommentLessThanSignBangDashDashState() { state = State::kCommentEnd; }

// Comment end dash state
void Tokenizer::Impl::CommentEndDashState() {
  const int c = Consume();
  if (c == '-') {
    state = State::kCommentEnd;
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.push_back('-');
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment end state
void Tokenizer::Impl::CommentEndState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == '!') {
    state = State::kCommentEndBang;
  } else if (c == '-') {
    comment.push_back('-');
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.append("--");
    Reconsume(c);
    state = State::kComment;
  }
}

// Comment end bang state
void Tokenizer::Impl::CommentEndBangState() {
  const int c = Consume();
  if (c == '-') {
    comment.append("--!");
    state = State::kCommentEndDash;
  } else if (c == '>') {
    state = State::kData;
    EmitComment();
  } else if (c == kEof) {
    EmitCommentAndEof();
  } else {
    comment.append("--!");
    Reconsume(c);
    state = State::kComment;
  }
}

// ---------------------------------------------------------------------------
// DOCTYPE state
void Tokenizer::Impl::DoctypeState() {
  const int c = Consume();
  if (c == kEof) {
    StartDoctype();
    EmitDoctypeQuirksAndEof();
  } else {
    if (!IsWhitespace(c)) Reconsume(c);
    state = State::kBeforeDoctypeName;
  }
}

// Before DOCTYPE name state
void Tokenizer::Impl::BeforeDoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  StartDoctype();
  if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    if (c == 0) {
      doctype_name.append(kReplacement);
    } else {
      doctype_name.push_back(Lower(c));
    }
    state = State::kDoctypeName;
  }
}

// DOCTYPE name state
void Tokenizer::Impl::DoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kAfterDoctypeName;
  } else if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == 0) {
    doctype_name.append(kReplacement);
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    doctype_name.push_back(Lower(c));
  }
}

// After DOCTYPE name state
void Tokenizer::Impl::AfterDoctypeNameState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    Reconsume(c);
    if (StartsWithIgnoringCase(Rest(), "public")) {
      pos += 6;
      state = State::kAfterDoctypePublicKeyword;
    } else if (StartsWithIgnoringCase(Rest(), "system")) {
      pos += 6;
      state = State::kAfterDoctypeSystemKeyword;
    } else {
      force_quirks = true;
      state = State::kBogusDoctype;
    }
  }
}

// What the after DOCTYPE public/system keyword states and the before DOCTYPE
// public/system identifier states do alike with a character other than
// whitespace.
void Tokenizer::Impl::DoctypeIdentifierStart(int c, bool is_public) {
  if (c == '"' || c == '\'') {
    if (is_public) {
      has_public_id = true;
      public_id.clear();
      state = c == '"' ? State::kDoctypePublicIdentifierDoubleQuoted
                       : State::kDoctypePublicIdentifierSingleQuoted;
    } else {
      has_system_id = true;
      system_id.clear();
      state = c == '"' ? State::kDoctypeSystemIdentifierDoubleQuoted
                       : State::kDoctypeSystemIdentifierSingleQuoted;
    }
  } else if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    force_quirks = true;
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// The DOCTYPE public and system identifier (double-quoted) and
// (single-quoted) states.
void Tokenizer::Impl::DoctypeIdentifierQuotedState(std::string& id, char quote, State after) {
  const int c = Consume();
  if (c == quote) {
    state = after;
  } else if (c == 0) {
    id.append(kReplacement);
  } else if (c == '>') {
    state = State::kData;
    EmitDoctypeQuirks();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    id.push_back(static_cast<char>(c));
  }
}

// After DOCTYPE public keyword state
void Tokenizer::Impl::AfterDoctypePublicKeywordState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeDoctypePublicIdentifier;
  } else {
    DoctypeIdentifierStart(c, true);
  }
}

// Before DOCTYPE public identifier state
void Tokenizer::Impl::BeforeDoctypePublicIdentifierState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeIdentifierStart(c, true);
}

// DOCTYPE public identifier (double-quoted) state
void Tokenizer::Impl::DoctypePublicIdentifierDoubleQuotedState() {
  DoctypeIdentifierQuotedState(public_id, '"', State::kAfterDoctypePublicIdentifier);
}

// DOCTYPE public identifier (single-quoted) state
void Tokenizer::Impl::DoctypePublicIdentifierSingleQuotedState() {
  DoctypeIdentifierQuotedState(public_id, '\'', State::kAfterDoctypePublicIdentifier);
}

// What the after DOCTYPE public identifier state and the between DOCTYPE
// public and system identifiers state do alike with a character other than
// whitespace.
void Tokenizer::Impl::DoctypeSystemIdentifierAfterPublic(int c) {
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == '"' || c == '\'') {
    has_system_id = true;
    system_id.clear();
    state = c == '"' ? State::kDoctypeSystemIdentifierDoubleQuoted
                     : State::kDoctypeSystemIdentifierSingleQuoted;
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    force_quirks = true;
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// After DOCTYPE public identifier state
void Tokenizer::Impl::AfterDoctypePublicIdentifierState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBetweenDoctypePublicAndSystemIdentifiers;
  } else {
    DoctypeSystemIdentifierAfterPublic(c);
  }
}

// Between DOCTYPE public and system identifiers state
void Tokenizer::Impl::BetweenDoctypePublicAndSystemIdentifiersState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeSystemIdentifierAfterPublic(c);
}

// After DOCTYPE system keyword state
void Tokenizer::Impl::AfterDoctypeSystemKeywordState() {
  const int c = Consume();
  if (IsWhitespace(c)) {
    state = State::kBeforeDoctypeSystemIdentifier;
  } else {
    DoctypeIdentifierStart(c, false);
  }
}

// Before DOCTYPE system identifier state
void Tokenizer::Impl::BeforeDoctypeSystemIdentifierState() {
  const int c = Consume();
  if (!IsWhitespace(c)) DoctypeIdentifierStart(c, false);
}

// DOCTYPE system identifier (double-quoted) state
void Tokenizer::Impl::DoctypeSystemIdentifierDoubleQuotedState() {
  DoctypeIdentifierQuotedState(system_id, '"', State::kAfterDoctypeSystemIdentifier);
}

// DOCTYPE system identifier (single-quoted) state
void Tokenizer::Impl::DoctypeSystemIdentifierSingleQuotedState() {
  DoctypeIdentifierQuotedState(system_id, '\'', State::kAfterDoctypeSystemIdentifier);
}

// After DOCTYPE system identifier state
void Tokenizer::Impl::AfterDoctypeSystemIdentifierState() {
  const int c = Consume();
  if (IsWhitespace(c)) return;
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctypeQuirksAndEof();
  } else {
    Reconsume(c);
    state = State::kBogusDoctype;
  }
}

// Bogus DOCTYPE state
void Tokenizer::Impl::BogusDoctypeState() {
  const int c = Consume();
  if (c == '>') {
    state = State::kData;
    EmitDoctype();
  } else if (c == kEof) {
    EmitDoctype();
    eof_pending = true;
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
      case State::kData:
        DataState();
        break;
      case State::kRcdata:
        RcdataState();
        break;
      case State::kRawtext:
        RawtextState();
        break;
      case State::kScriptData:
        ScriptDataState();
        break;
      case State::kPlaintext:
        PlaintextState();
        break;
      case State::kTagOpen:
        TagOpenState();
        break;
      case State::kEndTagOpen:
        EndTagOpenState();
        break;
      case State::kTagName:
        TagNameState();
        break;
      case State::kRcdataLessThanSign:
        RcdataLessThanSignState();
        break;
      case State::kRcdataEndTagOpen:
        RcdataEndTagOpenState();
        break;
      case State::kRcdataEndTagName:
        RcdataEndTagNameState();
        break;
      case State::kRawtextLessThanSign:
        RawtextLessThanSignState();
        break;
      case State::kRawtextEndTagOpen:
        RawtextEndTagOpenState();
        break;
      case State::kRawtextEndTagName:
        RawtextEndTagNameState();
        break;
      case State::kScriptDataLessThanSign:
        ScriptDataLessThanSignState();
        break;
      case State::kScriptDataEndTagOpen:
        ScriptDataEndTagOpenState();
        break;
      case State::kScriptDataEndTagName:
        ScriptDataEndTagNameState();
        break;
      case State::kScriptDataEscapeStart:
        ScriptDataEscapeStartState();
        break;
      case State::kScriptDataEscapeStartDash:
        ScriptDataEscapeStartDashState();
        break;
      case State::kScriptDataEscaped:
        ScriptDataEscapedState();
        break;
      case State::kScriptDataEscapedDash:
        ScriptDataEscapedDashState();
        break;
      case State::kScriptDataEscapedDashDash:
        ScriptDataEscapedDashDashState();
        break;
      case State::kScriptDataEscapedLessThanSign:
        ScriptDataEscapedLessThanSignState();
        break;
      case State::kScriptDataEscapedEndTagOpen:
        ScriptDataEscapedEndTagOpenState();
        break;
      case State::kScriptDataEscapedEndTagName:
        ScriptDataEscapedEndTagNameState();
        break;
      case State::kScriptDataDoubleEscapeStart:
        ScriptDataDoubleEscapeStartState();
        break;
      case State::kScriptDataDoubleEscaped:
        ScriptDataDoubleEscapedState();
        break;
      case State::kScriptDataDoubleEscapedDash:
        ScriptDataDoubleEscapedDashState();
        break;
      case State::kScriptDataDoubleEscapedDashDash:
        ScriptDataDoubleEscapedDashDashState();
        break;
      case State::kScriptDataDoubleEscapedLessThanSign:
        ScriptDataDoubleEscapedLessThanSignState();
        break;
      case State::kScriptDataDoubleEscapeEnd:
        ScriptDataDoubleEscapeEndState();
        break;
      case State::kBeforeAttributeName:
        BeforeAttributeNameState();
        break;
      case State::kAttributeName:
        AttributeNameState();
        break;
      case State::kAfterAttributeName:
        AfterAttributeNameState();
        break;
      case State::kBeforeAttributeValue:
        BeforeAttributeValueState();
        break;
      case State::kAttributeValueDoubleQuoted:
        AttributeValueDoubleQuotedState();
        break;
      case State::kAttributeValueSingleQuoted:
        AttributeValueSingleQuotedState();
        break;
      case State::kAttributeValueUnquoted:
        AttributeValueUnquotedState();
        break;
      case State::kAfterAttributeValueQuoted:
        AfterAttributeValueQuotedState();
        break;
      case State::kSelfClosingStartTag:
        SelfClosingStartTagState();
        break;
      case State::kBogusComment:
        BogusCommentState();
        break;
      case State::kMarkupDeclarationOpen:
        MarkupDeclarationOpenState();
        break;
      case State::kCommentStart:
        CommentStartState();
        break;
      case State::kCommentStartDash:
        CommentStartDashState();
        break;
      case State::kComment:
        CommentState();
        break;
      case State::kCommentLessThanSign:
        CommentLessThanSignState();
        break;
      case State::kCommentLessThanSignBang:
        CommentLessThanSignBangState();
        break;
      case State::kCommentLessThanSignBangDash:
        CommentLessThanSignBangDashState();
        break;
      case State::kCommentLessThanSignBangDashDash:
        CommentLessThanSignBangDashDashState();
        break;
      case State::kCommentEndDash:
        CommentEndDashState();
        break;
      case State::kCommentEnd:
        CommentEndState();
        break;
      case State::kCommentEndBang:
        CommentEndBangState();
        break;
      case State::kDoctype:
        DoctypeState();
        break;
      case State::kBeforeDoctypeName:
        BeforeDoctypeNameState();
        break;
      case State::kDoctypeName:
        DoctypeNameState();
        break;
      case State::kAfterDoctypeName:
        AfterDoctypeNameState();
        break;
      case State::kAfterDoctypePublicKeyword:
        AfterDoctypePublicKeywordState();
        break;
      case State::kBeforeDoctypePublicIdentifier:
        BeforeDoctypePublicIdentifierState();
        break;
      case State::kDoctypePublicIdentifierDoubleQuoted:
        DoctypePublicIdentifierDoubleQuotedState();
        break;
      case State::kDoctypePublicIdentifierSingleQuoted:
        DoctypePublicIdentifierSingleQuotedState();
        break;
      case State::kAfterDoctypePublicIdentifier:
        AfterDoctypePublicIdentifierState();
        break;
      case State::kBetweenDoctypePublicAndSystemIdentifiers:
        BetweenDoctypePublicAndSystemIdentifiersState();
        break;
      case State::kAfterDoctypeSystemKeyword:
        AfterDoctypeSystemKeywordState();
        break;
      case State::kBeforeDoctypeSystemIdentifier:
        BeforeDoctypeSystemIdentifierState();
        break;
      case State::kDoctypeSystemIdentifierDoubleQuoted:
        DoctypeSystemIdentifierDoubleQuotedState();
        break;
      case State::kDoctypeSystemIdentifierSingleQuoted:
        DoctypeSystemIdentifierSingleQuotedState();
        break;
      case State::kAfterDoctypeSystemIdentifier:
        AfterDoctypeSystemIdentifierState();
        break;
      case State::kBogusDoctype:
        BogusDoctypeState();
        break;
      case State::kCdataSection:
        CdataSectionState();
        break;
      case State::kCdataSectionBracket:
        CdataSectionBracketState();
        break;
      case State::kCdataSectionEnd:
        CdataSectionEndState();
        break;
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
