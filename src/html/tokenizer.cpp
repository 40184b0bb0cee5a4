// The tokenizer's state machine, written state by state in the order and
// with the names of the HTML standard's tokenization section: one member
// function per state (DataState() ... CdataSectionEndState(), then the
// character reference states), and Run() dispatching on the current state.
//
// Bytes drive the machine: every byte that matters to a state is ASCII, so
// other bytes (valid UTF-8 or not) are copied through as "anything else".
// Character runs are gathered as a slice of the input while they stay
// contiguous and copied into a buffer only when a reference or a replaced NUL
// breaks the slice. Parse errors are not reported.
#include "html/tokenizer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "html/attribute_names.h"
#include "html/char_ref.h"

namespace html {
namespace {

using State = Tokenizer::State;

constexpr int kEof = -1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsWhitespace(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsAlpha(int c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
char Lower(int c) { return static_cast<char>(IsUpper(c) ? c | 0x20 : c); }

int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAttributeValueState(State s) {
  return s == State::kAttributeValueDoubleQuoted || s == State::kAttributeValueSingleQuoted ||
         s == State::kAttributeValueUnquoted;
}

// A set of bytes that stop a bulk scan.
struct StopSet {
  bool stop[256] = {};
  constexpr StopSet(std::string_view bytes, bool with_whitespace = false) {
    for (char c : bytes) stop[static_cast<unsigned char>(c)] = true;
    stop[0] = true;
    if (with_whitespace) {
      for (char c : std::string_view("\t\n\f ")) stop[static_cast<unsigned char>(c)] = true;
    }
  }
};

// Index of the first of `a`, `b` or NUL in in[i, size), or `size`: the bulk
// scan for runs of text, sixteen bytes at a time where SSE2 is there.
[[gnu::always_inline]] inline size_t FindStop(const char* in, size_t i, size_t size, char a,
                                              char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_cmpeq_epi8(v, zero));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < size; ++i) {
    const char c = in[i];
    if (c == a || c == b || c == 0) return i;
  }
  return size;
}

// Bytes of names that the tag fast path takes, mapped to their lower case
// (0 for the others).
struct FastNameBytes {
  char lower[256] = {};
  constexpr FastNameBytes() {
    for (int c = 'a'; c <= 'z'; ++c) lower[c] = static_cast<char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) lower[c] = static_cast<char>(c | 0x20);
    for (int c = '0'; c <= '9'; ++c) lower[c] = static_cast<char>(c);
    for (char c : std::string_view("-_:.")) lower[static_cast<unsigned char>(c)] = c;
  }
};
constexpr FastNameBytes kFastName;

// What the bulk scans of the tag name, attribute name and unquoted attribute
// value states stop at: every byte those states do something with.
constexpr StopSet kStopUnquoted("&>\"'<=`", true);
constexpr StopSet kStopTagName("/>ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);
constexpr StopSet kStopAttributeName("/>=\"'<ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);

bool StartsWithIgnoringCase(std::string_view text, std::string_view lower_word) {
  if (text.size() < lower_word.size()) return false;
  for (size_t i = 0; i < lower_word.size(); ++i) {
    if (Lower(static_cast<unsigned char>(text[i])) != lower_word[i]) return false;
  }
  return true;
}

}  // namespace

struct Tokenizer::Impl {
  // Where an attribute's name and value lie in `attr_bytes`.
  struct AttrSpan {
    size_t name_begin, name_end, value_begin, value_end;
  };

  explicit Impl(std::string_view input) {
    if (std::memchr(input.data(), '\r', input.size()) == nullptr) {
      in = input.data();
      size = input.size();
      return;
    }
    normalized.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      if (input[i] != '\r') {
        normalized.push_back(input[i]);
        continue;
      }
      normalized.push_back('\n');
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
    }
    in = normalized.data();
    size = normalized.size();
  }

  const Token& Next();
  void Run();

  // --- input ---
  int Consume() { return pos < size ? static_cast<unsigned char>(in[pos++]) : kEof; }
  void Reconsume(int c) {
    if (c != kEof) --pos;
  }
  size_t Scan(size_t i, const StopSet& set) const {
    while (i < size && !set.stop[static_cast<unsigned char>(in[i])]) ++i;
    return i;
  }
  std::string_view Rest() const { return std::string_view(in + pos, size - pos); }

  // --- character output ---
  void EmitInput(size_t begin, size_t end) {
    if (spilled) {
      text.append(in + begin, end - begin);
    } else if (slice_begin == slice_end) {
      slice_begin = begin;
      slice_end = end;
    } else if (slice_end == begin) {
      slice_end = end;
    } else {
      Spill();
      text.append(in + begin, end - begin);
    }
  }
  void EmitCurrent() { EmitInput(pos - 1, pos); }
  void EmitBytes(std::string_view bytes) {
    Spill();
    text.append(bytes);
  }
  void Spill() {
    if (spilled) return;
    text.assign(in + slice_begin, slice_end - slice_begin);
    spilled = true;
  }
  bool HasText() const { return spilled ? !text.empty() : slice_begin != slice_end; }

  // --- tags ---
  void StartTag(bool end) {
    is_end_tag = end;
    self_closing = false;
    tag_name.clear();
    attr_bytes.clear();
    attrs.clear();
    kept_names.Clear();
    attr_open = false;
  }
  void StartAttribute() {
    FinishAttribute();
    const size_t at = attr_bytes.size();
    attrs.push_back(AttrSpan{at, at, at, at});
    attr_open = true;
    attr_dropped = false;
  }
  // The attribute's name is complete: the duplicate-attribute rule decides
  // whether it stays.
  void EndAttributeName() {
    AttrSpan& last = attrs.back();
    last.name_end = last.value_begin = attr_bytes.size();
    attr_dropped = !kept_names.Keep(NameOf(last), [this](size_t i) { return NameOf(attrs[i]); });
  }
  // Closes the attribute just read; a dropped one leaves no trace.
  void FinishAttribute() {
    if (!attr_open) return;
    attr_open = false;
    AttrSpan& last = attrs.back();
    last.value_end = attr_bytes.size();
    if (attr_dropped) {
      attr_bytes.resize(last.name_begin);
      attrs.pop_back();
    }
  }
  std::string_view NameOf(const AttrSpan& a) const {
    return std::string_view(attr_bytes.data() + a.name_begin, a.name_end - a.name_begin);
  }
  bool AppropriateEndTag() const { return !last_start_tag.empty() && tag_name == last_start_tag; }
  // Clears the outgoing token but keeps its attribute vector's capacity.
  void ResetOther(TokenType type) {
    other.type = type;
    other.name = {};
    other.data = {};
    other.publicId = {};
    other.systemId = {};
    other.attributes.clear();
    other.selfClosing = other.hasPublicId = other.hasSystemId = other.forceQuirks = false;
    have_other = true;
    emitted = true;
  }
  void EmitTag() {
    FinishAttribute();
    ResetOther(is_end_tag ? TokenType::kEndTag : TokenType::kStartTag);
    other.name = tag_name;
    other.selfClosing = self_closing;
    if (is_end_tag) return;
    for (const AttrSpan& a : attrs) {
      other.attributes.push_back(Attribute{
          NameOf(a),
          std::string_view(attr_bytes.data() + a.value_begin, a.value_end - a.value_begin)});
    }
    last_start_tag = tag_name;
  }

  // --- comments and doctypes ---
  void StartComment() { comment.clear(); }
  void EmitComment() {
    ResetOther(TokenType::kComment);
    other.data = comment;
  }
  void EmitCommentAndEof() {
    EmitComment();
    eof_pending = true;
  }
  void StartDoctype() {
    doctype_name.clear();
    public_id.clear();
    system_id.clear();
    has_public_id = has_system_id = force_quirks = false;
  }
  void EmitDoctype() {
    ResetOther(TokenType::kDoctype);
    other.name = doctype_name;
    other.hasPublicId = has_public_id;
    other.hasSystemId = has_system_id;
    other.publicId = public_id;
    other.systemId = system_id;
    other.forceQuirks = force_quirks;
  }
  void EmitDoctypeQuirks() {
    force_quirks = true;
    EmitDoctype();
  }
  void EmitDoctypeQuirksAndEof() {
    EmitDoctypeQuirks();
    eof_pending = true;
  }
  void EmitEof() {
    eof_pending = true;
    emitted = true;
  }

  // --- the states, in the standard's order ---
  // Inlined into Run(), as the cases of one switch would be.
  [[gnu::always_inline]] inline void DataState();
  [[gnu::always_inline]] inline void RcdataState();
  [[gnu::always_inline]] inline void RawtextState();
  [[gnu::always_inline]] inline void ScriptDataState();
  [[gnu::always_inline]] inline void PlaintextState();
  [[gnu::always_inline]] inline void TagOpenState();
  [[gnu::always_inline]] inline void EndTagOpenState();
  [[gnu::always_inline]] inline void TagNameState();
  [[gnu::always_inline]] inline void RcdataLessThanSignState();
  [[gnu::always_inline]] inline void RcdataEndTagOpenState();
  [[gnu::always_inline]] inline void RcdataEndTagNameState();
  [[gnu::always_inline]] inline void RawtextLessThanSignState();
  [[gnu::always_inline]] inline void RawtextEndTagOpenState();
  [[gnu::always_inline]] inline void RawtextEndTagNameState();
  [[gnu::always_inline]] inline void ScriptDataLessThanSignState();
  [[gnu::always_inline]] inline void ScriptDataEndTagOpenState();
  [[gnu::always_inline]] inline void ScriptDataEndTagNameState();
  [[gnu::always_inline]] inline void ScriptDataEscapeStartState();
  [[gnu::always_inline]] inline void ScriptDataEscapeStartDashState();
  [[gnu::always_inline]] inline void ScriptDataEscapedState();
  [[gnu::always_inline]] inline void ScriptDataEscapedDashState();
  [[gnu::always_inline]] inline void ScriptDataEscapedDashDashState();
  [[gnu::always_inline]] inline void ScriptDataEscapedLessThanSignState();
  [[gnu::always_inline]] inline void ScriptDataEscapedEndTagOpenState();
  [[gnu::always_inline]] inline void ScriptDataEscapedEndTagNameState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapeStartState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapedState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapedDashState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapedDashDashState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapedLessThanSignState();
  [[gnu::always_inline]] inline void ScriptDataDoubleEscapeEndState();
  [[gnu::always_inline]] inline void BeforeAttributeNameState();
  [[gnu::always_inline]] inline void AttributeNameState();
  [[gnu::always_inline]] inline void AfterAttributeNameState();
  [[gnu::always_inline]] inline void BeforeAttributeValueState();
  [[gnu::always_inline]] inline void AttributeValueDoubleQuotedState();
  [[gnu::always_inline]] inline void AttributeValueSingleQuotedState();
  [[gnu::always_inline]] inline void AttributeValueUnquotedState();
  [[gnu::always_inline]] inline void AfterAttributeValueQuotedState();
  [[gnu::always_inline]] inline void SelfClosingStartTagState();
  [[gnu::always_inline]] inline void BogusCommentState();
  [[gnu::always_inline]] inline void MarkupDeclarationOpenState();
  [[gnu::always_inline]] inline void CommentStartState();
  [[gnu::always_inline]] inline void CommentStartDashState();
  [[gnu::always_inline]] inline void CommentState();
  [[gnu::always_inline]] inline void CommentLessThanSignState();
  [[gnu::always_inline]] inline void CommentLessThanSignBangState();
  [[gnu::always_inline]] inline void CommentLessThanSignBangDashState();
  [[gnu::always_inline]] inline void CommentLessThanSignBangDashDashState();
  [[gnu::always_inline]] inline void CommentEndDashState();
  [[gnu::always_inline]] inline void CommentEndState();
  [[gnu::always_inline]] inline void CommentEndBangState();
  [[gnu::always_inline]] inline void DoctypeState();
  [[gnu::always_inline]] inline void BeforeDoctypeNameState();
  [[gnu::always_inline]] inline void DoctypeNameState();
  [[gnu::always_inline]] inline void AfterDoctypeNameState();
  [[gnu::always_inline]] inline void AfterDoctypePublicKeywordState();
  [[gnu::always_inline]] inline void BeforeDoctypePublicIdentifierState();
  [[gnu::always_inline]] inline void DoctypePublicIdentifierDoubleQuotedState();
  [[gnu::always_inline]] inline void DoctypePublicIdentifierSingleQuotedState();
  [[gnu::always_inline]] inline void AfterDoctypePublicIdentifierState();
  [[gnu::always_inline]] inline void BetweenDoctypePublicAndSystemIdentifiersState();
  [[gnu::always_inline]] inline void AfterDoctypeSystemKeywordState();
  [[gnu::always_inline]] inline void BeforeDoctypeSystemIdentifierState();
  [[gnu::always_inline]] inline void DoctypeSystemIdentifierDoubleQuotedState();
  [[gnu::always_inline]] inline void DoctypeSystemIdentifierSingleQuotedState();
  [[gnu::always_inline]] inline void AfterDoctypeSystemIdentifierState();
  [[gnu::always_inline]] inline void BogusDoctypeState();
  [[gnu::always_inline]] inline void CdataSectionState();
  [[gnu::always_inline]] inline void CdataSectionBracketState();
  [[gnu::always_inline]] inline void CdataSectionEndState();
  // The character reference states run from the state that met the '&'
  // (`return_state`) to their end at once; `amp` is where the '&' stands.
  void CharacterReferenceState(State return_state);
  void NamedCharacterReferenceState(State return_state, size_t amp);
  void AmbiguousAmpersandState(State return_state);
  void NumericCharacterReferenceState(State return_state, size_t amp);
  void HexadecimalCharacterReferenceStartState(State return_state, size_t amp);
  void DecimalCharacterReferenceStartState(State return_state, size_t amp);
  void HexadecimalCharacterReferenceState(State return_state);
  void DecimalCharacterReferenceState(State return_state);
  void NumericCharacterReferenceEndState(State return_state);

  // --- what states that the standard writes as one pattern share ---
  // RCDATA, RAWTEXT, script data and PLAINTEXT: `self` is the state,
  // `less_than_sign` where '<' leads (kData for none: PLAINTEXT).
  [[gnu::always_inline]] inline void TextState(State self, bool references, State less_than_sign);
  // "<" in RCDATA or RAWTEXT; "</" in RCDATA, RAWTEXT or script data (plain
  // or escaped); the rest of such an end tag: an appropriate end tag goes on
  // as a tag, anything else is `text_state` text again.
  [[gnu::always_inline]] inline void TextLessThanSignState(State text_state, State end_tag_open);
  [[gnu::always_inline]] inline void TextEndTagOpenState(State text_state, State end_tag_name);
  [[gnu::always_inline]] inline void TextEndTagNameState(State text_state);
  // The script data double escape start and end states: `on_script` when
  // the word read was "script", `otherwise` else.
  [[gnu::always_inline]] inline void DoubleEscapeBoundaryState(State on_script, State otherwise);
  [[gnu::always_inline]] inline void AttributeValueQuotedState(char quote);
  // Before or after a DOCTYPE's public or system keyword, past whitespace:
  // what opens the identifier, ends the DOCTYPE or makes it bogus.
  [[gnu::always_inline]] inline void DoctypeIdentifierStart(int c, bool is_public);
  [[gnu::always_inline]] inline void DoctypeIdentifierQuotedState(std::string& id, char quote,
                                                                  State after);
  [[gnu::always_inline]] inline void DoctypeSystemIdentifierAfterPublic(int c);
  // The "flush code points consumed as a character reference" of the
  // standard, and the appending of a reference's characters: into the
  // attribute value or into the text, as `return_state` says.
  void FlushCodePoints(State return_state, size_t begin, size_t end);
  void AppendReference(State return_state, std::string_view characters);

  // Fast path of the tag open, end tag open, tag name and attribute states:
  // see its definition for when it applies.
  bool TagFastPath(bool end);

  // Input: `in` points into the caller's bytes or into `normalized`.
  std::string normalized;
  const char* in = nullptr;
  size_t size = 0;
  size_t pos = 0;

  State state = State::kData;
  bool cdata_allowed = false;
  std::string last_start_tag;
  size_t markup_start = 0;   // where the '<' of a possible tag stood
  bool emitted = false;      // Run() stops once a token is ready
  bool have_other = false;   // a tag, comment or doctype is ready in `other`
  bool eof_pending = false;  // the input ended right after `other`
  bool eof_returned = false;
  bool other_pending = false;

  // Characters of the token being gathered.
  std::string text;
  size_t slice_begin = 0, slice_end = 0;
  bool spilled = false;

  // Tag being read. Attribute names and values live in one buffer.
  bool is_end_tag = false;
  bool self_closing = false;
  bool attr_open = false;
  bool attr_dropped = false;  // the open attribute repeats an earlier name
  std::string tag_name;
  std::string attr_bytes;
  std::vector<AttrSpan> attrs;
  KeptAttributeNames kept_names;
  // The fast path's names and values: in the input, or `owned` in attr_bytes.
  struct FastPiece {
    size_t begin, length;
    bool owned;
  };
  std::vector<FastPiece> fast_pieces;
  uint32_t char_ref_code = 0;  // the numeric character reference's value
  std::string temp;            // the script data double-escape buffer

  std::string comment;
  std::string doctype_name, public_id, system_id;
  bool has_public_id = false, has_system_id = false, force_quirks = false;

  Token characters;
  Token other;
};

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
// The character reference states. The standard's temporary buffer is the
// input from the '&' (at `amp`) to `pos`.

void Tokenizer::Impl::FlushCodePoints(State return_state, size_t begin, size_t end) {
  if (IsAttributeValueState(return_state)) {
    attr_bytes.append(in + begin, end - begin);
  } else {
    EmitInput(begin, end);
  }
  pos = end;
}

void Tokenizer::Impl::AppendReference(State return_state, std::string_view characters) {
  if (IsAttributeValueState(return_state)) {
    attr_bytes.append(characters);
  } else {
    EmitBytes(characters);
  }
}

// Character reference state. `pos` is just past the '&'.
void Tokenizer::Impl::CharacterReferenceState(State return_state) {
  const size_t amp = pos - 1;
  const int c = pos < size ? static_cast<unsigned char>(in[pos]) : kEof;
  if (IsAlnum(c)) {
    NamedCharacterReferenceState(return_state, amp);
  } else if (c == '#') {
    ++pos;
    NumericCharacterReferenceState(return_state, amp);
  } else {
    FlushCodePoints(return_state, amp, pos);
  }
}

// Named character reference state
void Tokenizer::Impl::NamedCharacterReferenceState(State return_state, size_t amp) {
  const NamedReferenceMatch match = MatchNamedReference(Rest());
  if (match.length == 0) {
    FlushCodePoints(return_state, amp, pos);
    AmbiguousAmpersandState(return_state);
    return;
  }
  const size_t end = pos + match.length;
  const int next = end < size ? static_cast<unsigned char>(in[end]) : kEof;
  if (IsAttributeValueState(return_state) && in[end - 1] != ';' && (next == '=' || IsAlnum(next))) {
    // For historical reasons: "&copy=" and "&copy2" stay as they are in an
    // attribute value.
    FlushCodePoints(return_state, amp, end);
    return;
  }
  AppendReference(return_state, match.value);
  pos = end;
}

// Ambiguous ampersand state: the alphanumerics go through as they are.
void Tokenizer::Impl::AmbiguousAmpersandState(State return_state) {
  size_t end = pos;
  while (end < size && IsAlnum(static_cast<unsigned char>(in[end]))) ++end;
  FlushCodePoints(return_state, pos, end);
}

// Numeric character reference state. `pos` is just past the '#'.
void Tokenizer::Impl::NumericCharacterReferenceState(State return_state, size_t amp) {
  char_ref_code = 0;
  if (pos < size && (in[pos] == 'x' || in[pos] == 'X')) {
    ++pos;
    HexadecimalCharacterReferenceStartState(return_state, amp);
  } else {
    DecimalCharacterReferenceStartState(return_state, amp);
  }
}

// Hexadecimal character reference start state
void Tokenizer::Impl::HexadecimalCharacterReferenceStartState(State return_state, size_t amp) {
  if (pos < size && HexValue(static_cast<unsigned char>(in[pos])) >= 0) {
    HexadecimalCharacterReferenceState(return_state);
  } else {
    FlushCodePoints(return_state, amp, pos);
  }
}

// Decimal character reference start state
void Tokenizer::Impl::DecimalCharacterReferenceStartState(State return_state, size_t amp) {
  if (pos < size && IsDigit(static_cast<unsigned char>(in[pos]))) {
    DecimalCharacterReferenceState(return_state);
  } else {
    FlushCodePoints(return_state, amp, pos);
  }
}

// Hexadecimal character reference state
void Tokenizer::Impl::HexadecimalCharacterReferenceState(State return_state) {
  for (; pos < size; ++pos) {
    const int d = HexValue(static_cast<unsigned char>(in[pos]));
    if (d < 0) break;
    char_ref_code = char_ref_code * 16 + static_cast<uint32_t>(d);
    if (char_ref_code > 0x10FFFF) char_ref_code = 0x110000;  // stays "too large"
  }
  if (pos < size && in[pos] == ';') ++pos;
  NumericCharacterReferenceEndState(return_state);
}

// Decimal character reference state
void Tokenizer::Impl::DecimalCharacterReferenceState(State return_state) {
  for (; pos < size && IsDigit(static_cast<unsigned char>(in[pos])); ++pos) {
    char_ref_code = char_ref_code * 10 + static_cast<uint32_t>(in[pos] - '0');
    if (char_ref_code > 0x10FFFF) char_ref_code = 0x110000;  // stays "too large"
  }
  if (pos < size && in[pos] == ';') ++pos;
  NumericCharacterReferenceEndState(return_state);
}

// Numeric character reference end state
void Tokenizer::Impl::NumericCharacterReferenceEndState(State return_state) {
  if (IsAttributeValueState(return_state)) {
    AppendNumericReference(char_ref_code, attr_bytes);
  } else {
    std::string decoded;
    AppendNumericReference(char_ref_code, decoded);
    EmitBytes(decoded);
  }
}

// ---------------------------------------------------------------------------
// Fast path of the tag open, end tag open, tag name and attribute states.
//
// It applies to a tag of the usual shape, whole in the input: a letter,
// then ASCII letters, digits and "-_:." for the name, ended by whitespace,
// '>' or "/>"; at most KeptAttributeNames::kLinearScan attributes, each a
// name of those bytes with no value, a quoted value free of '&' and NUL
// followed by whitespace, '>' or '/', or a non-empty unquoted value free of
// '&', quotes, '<', '=', '`' and NUL ended by whitespace or '>'; a '/' only
// right before the closing '>'. `pos` is at the name's first letter. Such a
// tag gives the same token as the states would, attributes dropped by the
// same duplicate-attribute rule, and is read in one pass with names and
// values left in the input. For any other shape it returns false with
// nothing emitted, and the states read the tag from its '<'.
bool Tokenizer::Impl::TagFastPath(bool end) {
  // Only names with capitals are lowered into attr_bytes; views are made at
  // the end, once the buffer has stopped growing, and the duplicate-attribute
  // rule is applied to the complete names there.
  attr_bytes.clear();
  fast_pieces.clear();
  kept_names.Clear();
  auto view = [&](const FastPiece& p) {
    return std::string_view((p.owned ? attr_bytes.data() : in) + p.begin, p.length);
  };
  // Pieces are filled field by field in place: building one aside and
  // copying it costs a stalled load on every attribute.
  auto read_name = [&](size_t& i, FastPiece& out) {
    const size_t begin = i;
    bool lowered = false;
    for (; i < size; ++i) {
      const auto c = static_cast<unsigned char>(in[i]);
      const char lower = kFastName.lower[c];
      if (lower == 0) break;
      lowered |= lower != static_cast<char>(c);
    }
    out.length = i - begin;
    out.owned = lowered;
    out.begin = begin;
    if (!lowered) return;
    out.begin = attr_bytes.size();
    for (size_t k = begin; k < i; ++k) {
      attr_bytes.push_back(kFastName.lower[static_cast<unsigned char>(in[k])]);
    }
  };
  auto ends_name = [&](size_t i) {
    return i < size && (IsWhitespace(in[i]) || in[i] == '>' || in[i] == '/');
  };

  size_t i = pos;
  FastPiece name;
  read_name(i, name);
  if (!ends_name(i)) return false;
  bool closing_slash = false;
  for (;;) {
    while (i < size && IsWhitespace(in[i])) ++i;
    if (i >= size) return false;
    if (in[i] == '>') {
      ++i;
      break;
    }
    if (in[i] == '/') {
      if (i + 1 >= size || in[i + 1] != '>') return false;
      closing_slash = true;
      i += 2;
      break;
    }
    if (kFastName.lower[static_cast<unsigned char>(in[i])] == 0) return false;
    // Should a long tag turn out not to be of the usual shape, the work
    // done here is lost: that loss stays small.
    if (fast_pieces.size() >= 2 * KeptAttributeNames::kLinearScan) return false;
    const size_t n = fast_pieces.size();
    fast_pieces.resize(n + 2);
    read_name(i, fast_pieces[n]);
    FastPiece& value = fast_pieces[n + 1];
    value.owned = false;
    value.length = 0;
    value.begin = i;
    if (i >= size) return false;
    if (in[i] != '=') {
      if (!ends_name(i)) return false;
    } else if (++i < size && (in[i] == '"' || in[i] == '\'')) {
      const size_t close = FindStop(in, i + 1, size, in[i], '&');
      if (close >= size || in[close] != in[i]) return false;
      value.begin = i + 1;
      value.length = close - i - 1;
      i = close + 1;
      if (!ends_name(i)) return false;
    } else {
      const size_t stop = Scan(i, kStopUnquoted);
      if (stop == i || stop >= size || !(IsWhitespace(in[stop]) || in[stop] == '>')) return false;
      value.begin = i;
      value.length = stop - i;
      i = stop;
    }
  }

  ResetOther(end ? TokenType::kEndTag : TokenType::kStartTag);
  other.name = view(name);
  other.selfClosing = closing_slash;
  if (!end) {
    auto kept_name = [&](size_t k) { return other.attributes[k].name; };
    for (size_t k = 0; k < fast_pieces.size(); k += 2) {
      const std::string_view attr_name = view(fast_pieces[k]);
      if (kept_names.Keep(attr_name, kept_name)) {
        other.attributes.push_back(Attribute{attr_name, view(fast_pieces[k + 1])});
      }
    }
    last_start_tag.assign(other.name);
  }
  pos = i;
  return true;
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
