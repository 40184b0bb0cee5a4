// The tokenizer's inside, shared by the files that hold its states: the
// machine's data and small operations (tokenizer.cpp has the dispatch and the
// states most input passes through, tokenizer_script.cpp,
// tokenizer_comment.cpp and tokenizer_doctype.cpp the script data, comment and
// DOCTYPE state families, tokenizer_char_ref.cpp the character reference
// states, tokenizer_fast_tag.cpp the fast path of the tag states).
#ifndef NEWSBRIEF_HTML_TOKENIZER_IMPL_H_
#define NEWSBRIEF_HTML_TOKENIZER_IMPL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "html/attribute_names.h"
#include "html/token.h"
#include "html/tokenizer.h"

namespace html {
namespace tokenizer_detail {

inline constexpr int kEof = -1;
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

inline bool IsWhitespace(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
inline bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool IsAlpha(int c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
inline char Lower(int c) { return static_cast<char>(IsUpper(c) ? c | 0x20 : c); }

inline int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool IsAttributeValueState(Tokenizer::State s) {
  return s == Tokenizer::State::kAttributeValueDoubleQuoted ||
         s == Tokenizer::State::kAttributeValueSingleQuoted ||
         s == Tokenizer::State::kAttributeValueUnquoted;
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
inline constexpr FastNameBytes kFastName;

// What the bulk scans of the tag name, attribute name and unquoted attribute
// value states stop at: every byte those states do something with.
inline constexpr StopSet kStopUnquoted("&>\"'<=`", true);
inline constexpr StopSet kStopTagName("/>ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);
inline constexpr StopSet kStopAttributeName("/>=\"'<ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view lower_word) {
  if (text.size() < lower_word.size()) return false;
  for (size_t i = 0; i < lower_word.size(); ++i) {
    if (Lower(static_cast<unsigned char>(text[i])) != lower_word[i]) return false;
  }
  return true;
}

}  // namespace tokenizer_detail

struct Tokenizer::Impl {
  using State = Tokenizer::State;
  static constexpr int kEof = tokenizer_detail::kEof;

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
  size_t Scan(size_t i, const tokenizer_detail::StopSet& set) const {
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
    other.public_id = {};
    other.system_id = {};
    other.attributes.clear();
    other.self_closing = other.has_public_id = other.has_system_id = other.force_quirks = false;
    have_other = true;
    emitted = true;
  }
  void EmitTag() {
    FinishAttribute();
    ResetOther(is_end_tag ? TokenType::kEndTag : TokenType::kStartTag);
    other.name = tag_name;
    other.self_closing = self_closing;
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
    other.has_public_id = has_public_id;
    other.has_system_id = has_system_id;
    other.public_id = public_id;
    other.system_id = system_id;
    other.force_quirks = force_quirks;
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
  // Inlined into the loop that dispatches on them, as the cases of one switch
  // would be: Run() for the CORE states, and a loop of its own in its file
  // for each other family, which Run() enters when the state is one of the
  // family's.
#define NEWSBRIEF_HTML_TOKENIZER_DECLARE(name) [[gnu::always_inline]] inline void name##State();
  NEWSBRIEF_HTML_TOKENIZER_STATES(NEWSBRIEF_HTML_TOKENIZER_DECLARE,
                                  NEWSBRIEF_HTML_TOKENIZER_DECLARE,
                                  NEWSBRIEF_HTML_TOKENIZER_DECLARE,
                                  NEWSBRIEF_HTML_TOKENIZER_DECLARE)
#undef NEWSBRIEF_HTML_TOKENIZER_DECLARE
  // Run the family's states until a token is ready or the state leaves the
  // family.
  void RunScriptStates();
  void RunCommentStates();
  void RunDoctypeStates();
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

// The cases of the dispatch loops: a state's own function, or the loop of
// another family; a family's loop leaves the states of the others to Run().
#define NEWSBRIEF_HTML_TOKENIZER_CASE(name) \
  case State::k##name:                      \
    name##State();                          \
    break;
#define NEWSBRIEF_HTML_TOKENIZER_SKIP(name)

// Shared by the end tag states of tokenizer.cpp and tokenizer_script.cpp.

// The end tag open state of RCDATA, RAWTEXT, script data and escaped script
// data.
inline void Tokenizer::Impl::TextEndTagOpenState(State text_state, State end_tag_name) {
  const int c = Consume();
  Reconsume(c);
  if (tokenizer_detail::IsAlpha(c)) {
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
inline void Tokenizer::Impl::TextEndTagNameState(State text_state) {
  const int c = Consume();
  if (tokenizer_detail::IsAlpha(c)) {
    tag_name.push_back(tokenizer_detail::Lower(c));
    return;
  }
  if (AppropriateEndTag()) {
    if (tokenizer_detail::IsWhitespace(c)) {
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

}  // namespace html

#endif  // NEWSBRIEF_HTML_TOKENIZER_IMPL_H_
