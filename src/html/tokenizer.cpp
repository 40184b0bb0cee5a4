// The tokenizer's state machine. States and their names follow the HTML
// standard's tokenization section; each case of Run() is one state.
//
// Bytes drive the machine: every byte that matters to a state is ASCII, so
// other bytes (valid UTF-8 or not) are copied through as "anything else".
// Character runs are gathered as a slice of the input while they stay
// contiguous and copied into a buffer only when a reference or a replaced NUL
// breaks the slice.
#include "html/tokenizer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "html/char_ref.h"

namespace html {
namespace {

constexpr int kEof = -1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Past this many attributes on one tag, duplicates are found by sorting at
// the tag's end instead of a scan of the earlier names with each one.
constexpr size_t kLinearDuplicateScan = 16;

enum class S : unsigned char {
  kData,
  kRcdata,
  kRawtext,
  kScriptData,
  kPlaintext,
  kTagOpen,
  kEndTagOpen,
  kTagName,
  kRcdataLessThanSign,
  kRcdataEndTagOpen,
  kRcdataEndTagName,
  kRawtextLessThanSign,
  kRawtextEndTagOpen,
  kRawtextEndTagName,
  kScriptDataLessThanSign,
  kScriptDataEndTagOpen,
  kScriptDataEndTagName,
  kScriptDataEscapeStart,
  kScriptDataEscapeStartDash,
  kScriptDataEscaped,
  kScriptDataEscapedDash,
  kScriptDataEscapedDashDash,
  kScriptDataEscapedLessThanSign,
  kScriptDataEscapedEndTagOpen,
  kScriptDataEscapedEndTagName,
  kScriptDataDoubleEscapeStart,
  kScriptDataDoubleEscaped,
  kScriptDataDoubleEscapedDash,
  kScriptDataDoubleEscapedDashDash,
  kScriptDataDoubleEscapedLessThanSign,
  kScriptDataDoubleEscapeEnd,
  kBeforeAttributeName,
  kAttributeName,
  kAfterAttributeName,
  kBeforeAttributeValue,
  kAttributeValueDoubleQuoted,
  kAttributeValueSingleQuoted,
  kAttributeValueUnquoted,
  kAfterAttributeValueQuoted,
  kSelfClosingStartTag,
  kBogusComment,
  kMarkupDeclarationOpen,
  kCommentStart,
  kCommentStartDash,
  kComment,
  kCommentLessThanSign,
  kCommentLessThanSignBang,
  kCommentLessThanSignBangDash,
  kCommentLessThanSignBangDashDash,
  kCommentEndDash,
  kCommentEnd,
  kCommentEndBang,
  kDoctype,
  kBeforeDoctypeName,
  kDoctypeName,
  kAfterDoctypeName,
  kAfterDoctypePublicKeyword,
  kBeforeDoctypePublicIdentifier,
  kDoctypePublicIdentifierDoubleQuoted,
  kDoctypePublicIdentifierSingleQuoted,
  kAfterDoctypePublicIdentifier,
  kBetweenDoctypePublicAndSystemIdentifiers,
  kAfterDoctypeSystemKeyword,
  kBeforeDoctypeSystemIdentifier,
  kDoctypeSystemIdentifierDoubleQuoted,
  kDoctypeSystemIdentifierSingleQuoted,
  kAfterDoctypeSystemIdentifier,
  kBogusDoctype,
  kCdataSection,
  kCdataSectionBracket,
  kCdataSectionEnd,
};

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
size_t FindStop(const char* in, size_t i, size_t size, char a, char b) {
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

// Bytes of names that the fast tag reader takes, mapped to their lower case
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
    bool dropped;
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
    attr_open = false;
  }
  void StartAttribute() {
    FinishAttribute();
    const size_t at = attr_bytes.size();
    attrs.push_back(AttrSpan{at, at, at, at, false});
    attr_open = true;
  }
  void EndAttributeName() { attrs.back().name_end = attrs.back().value_begin = attr_bytes.size(); }
  // Closes the attribute just read, dropping it when an earlier one has its
  // name.
  void FinishAttribute() {
    if (!attr_open) return;
    attr_open = false;
    AttrSpan& last = attrs.back();
    last.value_end = attr_bytes.size();
    const std::string_view name = NameOf(last);
    if (attrs.size() > kLinearDuplicateScan) return;  // see DropLaterDuplicates
    bool duplicate = false;
    for (size_t i = 0; i + 1 < attrs.size() && !duplicate; ++i) {
      duplicate = NameOf(attrs[i]) == name;
    }
    if (duplicate) {
      attr_bytes.resize(last.name_begin);
      attrs.pop_back();
    }
  }
  // Drops the later of attributes with equal names on a long tag, at its
  // end: sorting by hash keeps the memory access sequential, which a hash
  // table of hundreds of thousands of names would not.
  void DropLaterDuplicates() {
    name_keys.clear();
    for (size_t i = 0; i < attrs.size(); ++i) {
      name_keys.push_back(NameKey{std::hash<std::string_view>{}(NameOf(attrs[i])), i});
    }
    std::sort(name_keys.begin(), name_keys.end(), [](const NameKey& a, const NameKey& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
    bool any = false;
    for (size_t run = 0; run < name_keys.size();) {
      size_t end = run + 1;
      while (end < name_keys.size() && name_keys[end].hash == name_keys[run].hash) ++end;
      for (size_t j = run + 1; j < end; ++j) {
        for (size_t k = run; k < j; ++k) {
          AttrSpan& later = attrs[name_keys[j].index];
          if (!attrs[name_keys[k].index].dropped &&
              NameOf(attrs[name_keys[k].index]) == NameOf(later)) {
            later.dropped = any = true;
            break;
          }
        }
      }
      run = end;
    }
    if (any) std::erase_if(attrs, [](const AttrSpan& a) { return a.dropped; });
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
    if (attrs.size() > kLinearDuplicateScan) DropLaterDuplicates();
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
  void EmitEof() {
    eof_pending = true;
    emitted = true;
  }

  // Reads a whole tag of the usual shape (plain names, quoted or simple
  // unquoted values, no references or NULs) without going state by state;
  // `pos` is at the tag name's first letter. When the tag has any other shape
  // it returns false with `pos` unchanged, and the states read it.
  bool TryFastTag(bool end);

  // The part of an end tag in RCDATA, RAWTEXT or script data after "</x":
  // an appropriate end tag continues as a tag, anything else is text again.
  void TextEndTagName(S text_state);
  // After "&", in text (into `text`) or in an attribute value.
  void CharacterReference(bool in_attribute);

  // Input: `in` points into the caller's bytes or into `normalized`.
  std::string normalized;
  const char* in = nullptr;
  size_t size = 0;
  size_t pos = 0;

  S state = S::kData;
  bool cdata_allowed = false;
  std::string last_start_tag;
  size_t markup_start = 0;   // where the '<' of a possible end tag stood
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
  std::string tag_name;
  std::string attr_bytes;
  std::vector<AttrSpan> attrs;
  struct NameKey {
    size_t hash;
    size_t index;
  };
  std::vector<NameKey> name_keys;  // DropLaterDuplicates' scratch
  // TryFastTag's names and values: in the input, or `owned` in attr_bytes.
  struct FastPiece {
    size_t begin, length;
    bool owned;
  };
  std::vector<FastPiece> fast_pieces;
  std::string temp;  // the script data double-escape buffer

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

bool Tokenizer::Impl::TryFastTag(bool end) {
  // Names and values stay views into the input; only names with capitals
  // are lowered into attr_bytes, and those views are made at the end, once
  // the buffer has stopped growing.
  attr_bytes.clear();
  fast_pieces.clear();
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
    // Long tags take the state machine, which finds duplicates by sorting.
    if (fast_pieces.size() >= 2 * kLinearDuplicateScan) return false;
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
    for (size_t k = 0; k < fast_pieces.size(); k += 2) {
      const std::string_view attr_name = view(fast_pieces[k]);
      bool duplicate = false;
      for (const Attribute& earlier : other.attributes) duplicate |= earlier.name == attr_name;
      if (!duplicate) other.attributes.push_back(Attribute{attr_name, view(fast_pieces[k + 1])});
    }
    last_start_tag.assign(other.name);
  }
  pos = i;
  return true;
}

void Tokenizer::Impl::TextEndTagName(S text_state) {
  const int c = Consume();
  if (IsAlpha(c)) {
    tag_name.push_back(Lower(c));
    return;
  }
  if (AppropriateEndTag()) {
    if (IsWhitespace(c)) {
      state = S::kBeforeAttributeName;
      return;
    }
    if (c == '/') {
      state = S::kSelfClosingStartTag;
      return;
    }
    if (c == '>') {
      state = S::kData;
      EmitTag();
      return;
    }
  }
  Reconsume(c);
  EmitInput(markup_start, pos);
  state = text_state;
}

void Tokenizer::Impl::CharacterReference(bool in_attribute) {
  const size_t amp = pos - 1;
  auto literal = [&](size_t end) {
    if (in_attribute) {
      attr_bytes.append(in + amp, end - amp);
    } else {
      EmitInput(amp, end);
    }
    pos = end;
  };
  const int c = pos < size ? static_cast<unsigned char>(in[pos]) : kEof;
  if (IsAlnum(c)) {
    const NamedReferenceMatch match = MatchNamedReference(Rest());
    if (match.length == 0) {
      // The alphanumerics that follow are ordinary text in every return state.
      literal(pos);
      return;
    }
    const size_t end = pos + match.length;
    const int next = end < size ? static_cast<unsigned char>(in[end]) : kEof;
    if (in_attribute && in[end - 1] != ';' && (next == '=' || IsAlnum(next))) {
      literal(end);
      return;
    }
    if (in_attribute) {
      attr_bytes.append(match.value);
    } else {
      EmitBytes(match.value);
    }
    pos = end;
    return;
  }
  if (c != '#') {
    literal(pos);
    return;
  }
  size_t i = pos + 1;
  const bool hex = i < size && (in[i] == 'x' || in[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  uint32_t code = 0;
  for (; i < size; ++i) {
    const int d = hex ? HexValue(static_cast<unsigned char>(in[i]))
                      : (IsDigit(static_cast<unsigned char>(in[i])) ? in[i] - '0' : -1);
    if (d < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (code > 0x10FFFF) code = 0x110000;  // stays "too large" however long
  }
  if (i == digits) {
    literal(digits);
    return;
  }
  if (i < size && in[i] == ';') ++i;
  pos = i;
  if (in_attribute) {
    AppendNumericReference(code, attr_bytes);
  } else {
    std::string decoded;
    AppendNumericReference(code, decoded);
    EmitBytes(decoded);
  }
}

void Tokenizer::Impl::Run() {
  while (!emitted) {
    switch (state) {
      // --- text states ---
      case S::kData: {
        const size_t end = FindStop(in, pos, size, '<', '&');
        if (end > pos) EmitInput(pos, end);
        pos = end;
        const int c = Consume();
        if (c == '&') {
          CharacterReference(false);
        } else if (c == '<') {
          markup_start = pos - 1;
          const bool end_tag = pos + 1 < size && in[pos] == '/';
          const size_t name = end_tag ? pos + 1 : pos;
          if (name < size && IsAlpha(static_cast<unsigned char>(in[name]))) {
            pos = name;
            if (TryFastTag(end_tag)) break;
          }
          pos = markup_start + 1;
          state = S::kTagOpen;
        } else if (c == 0) {
          EmitCurrent();  // the tree builder decides about NUL here
        } else {
          EmitEof();
        }
        break;
      }
      case S::kRcdata:
      case S::kRawtext:
      case S::kScriptData:
      case S::kPlaintext: {
        const char amp = state == S::kRcdata ? '&' : '\0';
        const char lt = state == S::kPlaintext ? '\0' : '<';
        const size_t end = FindStop(in, pos, size, lt, amp);
        if (end > pos) EmitInput(pos, end);
        pos = end;
        const int c = Consume();
        if (c == '&') {
          CharacterReference(false);
        } else if (c == '<') {
          markup_start = pos - 1;
          state = state == S::kRcdata    ? S::kRcdataLessThanSign
                  : state == S::kRawtext ? S::kRawtextLessThanSign
                                         : S::kScriptDataLessThanSign;
        } else if (c == 0) {
          EmitBytes(kReplacement);
        } else {
          EmitEof();
        }
        break;
      }

      // --- tags ---
      case S::kTagOpen: {
        const int c = Consume();
        if (c == '!') {
          state = S::kMarkupDeclarationOpen;
        } else if (c == '/') {
          state = S::kEndTagOpen;
        } else if (IsAlpha(c)) {
          StartTag(false);
          Reconsume(c);
          state = S::kTagName;
        } else if (c == '?') {
          StartComment();
          Reconsume(c);
          state = S::kBogusComment;
        } else {
          EmitInput(markup_start, markup_start + 1);
          Reconsume(c);
          state = S::kData;
        }
        break;
      }
      case S::kEndTagOpen: {
        const int c = Consume();
        if (IsAlpha(c)) {
          StartTag(true);
          Reconsume(c);
          state = S::kTagName;
        } else if (c == '>') {
          state = S::kData;
        } else if (c == kEof) {
          EmitInput(markup_start, pos);
          EmitEof();
        } else {
          StartComment();
          Reconsume(c);
          state = S::kBogusComment;
        }
        break;
      }
      case S::kTagName: {
        const size_t end = Scan(pos, kStopTagName);
        tag_name.append(in + pos, end - pos);
        pos = end;
        const int c = Consume();
        if (IsWhitespace(c)) {
          state = S::kBeforeAttributeName;
        } else if (c == '/') {
          state = S::kSelfClosingStartTag;
        } else if (c == '>') {
          state = S::kData;
          EmitTag();
        } else if (c == 0) {
          tag_name.append(kReplacement);
        } else if (c == kEof) {
          EmitEof();
        } else {
          tag_name.push_back(Lower(c));
        }
        break;
      }

      // --- RCDATA and RAWTEXT end tags ---
      case S::kRcdataLessThanSign:
      case S::kRawtextLessThanSign: {
        const S text_state = state == S::kRcdataLessThanSign ? S::kRcdata : S::kRawtext;
        const int c = Consume();
        if (c == '/') {
          state = text_state == S::kRcdata ? S::kRcdataEndTagOpen : S::kRawtextEndTagOpen;
        } else {
          EmitInput(markup_start, markup_start + 1);
          Reconsume(c);
          state = text_state;
        }
        break;
      }
      case S::kRcdataEndTagOpen:
      case S::kRawtextEndTagOpen:
      case S::kScriptDataEndTagOpen:
      case S::kScriptDataEscapedEndTagOpen: {
        const S text_state = state == S::kRcdataEndTagOpen       ? S::kRcdata
                             : state == S::kRawtextEndTagOpen    ? S::kRawtext
                             : state == S::kScriptDataEndTagOpen ? S::kScriptData
                                                                 : S::kScriptDataEscaped;
        const int c = Consume();
        Reconsume(c);
        if (IsAlpha(c)) {
          StartTag(true);
          state = text_state == S::kRcdata       ? S::kRcdataEndTagName
                  : text_state == S::kRawtext    ? S::kRawtextEndTagName
                  : text_state == S::kScriptData ? S::kScriptDataEndTagName
                                                 : S::kScriptDataEscapedEndTagName;
        } else {
          EmitInput(markup_start, pos);
          state = text_state;
        }
        break;
      }
      case S::kRcdataEndTagName:
        TextEndTagName(S::kRcdata);
        break;
      case S::kRawtextEndTagName:
        TextEndTagName(S::kRawtext);
        break;
      case S::kScriptDataEndTagName:
        TextEndTagName(S::kScriptData);
        break;
      case S::kScriptDataEscapedEndTagName:
        TextEndTagName(S::kScriptDataEscaped);
        break;

      // --- script data ---
      case S::kScriptDataLessThanSign: {
        const int c = Consume();
        if (c == '/') {
          state = S::kScriptDataEndTagOpen;
        } else if (c == '!') {
          EmitInput(markup_start, pos);
          state = S::kScriptDataEscapeStart;
        } else {
          EmitInput(markup_start, markup_start + 1);
          Reconsume(c);
          state = S::kScriptData;
        }
        break;
      }
      case S::kScriptDataEscapeStart:
      case S::kScriptDataEscapeStartDash: {
        const int c = Consume();
        if (c == '-') {
          EmitCurrent();
          state = state == S::kScriptDataEscapeStart ? S::kScriptDataEscapeStartDash
                                                     : S::kScriptDataEscapedDashDash;
        } else {
          Reconsume(c);
          state = S::kScriptData;
        }
        break;
      }
      // Escaped and double-escaped script data differ only in what '<' does.
      case S::kScriptDataEscaped:
      case S::kScriptDataEscapedDash:
      case S::kScriptDataEscapedDashDash:
      case S::kScriptDataDoubleEscaped:
      case S::kScriptDataDoubleEscapedDash:
      case S::kScriptDataDoubleEscapedDashDash: {
        const bool twice = state == S::kScriptDataDoubleEscaped ||
                           state == S::kScriptDataDoubleEscapedDash ||
                           state == S::kScriptDataDoubleEscapedDashDash;
        const S plain = twice ? S::kScriptDataDoubleEscaped : S::kScriptDataEscaped;
        const S dash = twice ? S::kScriptDataDoubleEscapedDash : S::kScriptDataEscapedDash;
        const S dash_dash =
            twice ? S::kScriptDataDoubleEscapedDashDash : S::kScriptDataEscapedDashDash;
        const int c = Consume();
        if (c == '-') {
          EmitCurrent();
          state = state == plain ? dash : dash_dash;
        } else if (c == '<' && twice) {
          EmitCurrent();
          state = S::kScriptDataDoubleEscapedLessThanSign;
        } else if (c == '<') {
          markup_start = pos - 1;
          state = S::kScriptDataEscapedLessThanSign;
        } else if (c == '>' && state == dash_dash) {
          EmitCurrent();
          state = S::kScriptData;
        } else if (c == 0) {
          EmitBytes(kReplacement);
          state = plain;
        } else if (c == kEof) {
          EmitEof();
        } else {
          EmitCurrent();
          state = plain;
        }
        break;
      }
      case S::kScriptDataEscapedLessThanSign: {
        const int c = Consume();
        if (c == '/') {
          state = S::kScriptDataEscapedEndTagOpen;
        } else if (IsAlpha(c)) {
          temp.clear();
          EmitInput(markup_start, markup_start + 1);
          Reconsume(c);
          state = S::kScriptDataDoubleEscapeStart;
        } else {
          EmitInput(markup_start, markup_start + 1);
          Reconsume(c);
          state = S::kScriptDataEscaped;
        }
        break;
      }
      case S::kScriptDataDoubleEscapeStart:
      case S::kScriptDataDoubleEscapeEnd: {
        const bool starting = state == S::kScriptDataDoubleEscapeStart;
        const S outside = starting ? S::kScriptDataEscaped : S::kScriptDataDoubleEscaped;
        const int c = Consume();
        if (IsWhitespace(c) || c == '/' || c == '>') {
          EmitCurrent();
          const S inside = starting ? S::kScriptDataDoubleEscaped : S::kScriptDataEscaped;
          state = temp == "script" ? inside : outside;
        } else if (IsAlpha(c)) {
          temp.push_back(Lower(c));
          EmitCurrent();
        } else {
          Reconsume(c);
          state = outside;
        }
        break;
      }
      case S::kScriptDataDoubleEscapedLessThanSign: {
        const int c = Consume();
        if (c == '/') {
          temp.clear();
          EmitCurrent();
          state = S::kScriptDataDoubleEscapeEnd;
        } else {
          Reconsume(c);
          state = S::kScriptDataDoubleEscaped;
        }
        break;
      }

      // --- attributes ---
      case S::kBeforeAttributeName: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        if (c == '/' || c == '>' || c == kEof) {
          Reconsume(c);
          state = S::kAfterAttributeName;
        } else if (c == '=') {
          StartAttribute();
          attr_bytes.push_back('=');
          state = S::kAttributeName;
        } else {
          StartAttribute();
          Reconsume(c);
          state = S::kAttributeName;
        }
        break;
      }
      case S::kAttributeName: {
        const size_t end = Scan(pos, kStopAttributeName);
        attr_bytes.append(in + pos, end - pos);
        pos = end;
        const int c = Consume();
        if (IsWhitespace(c) || c == '/' || c == '>' || c == kEof) {
          EndAttributeName();
          Reconsume(c);
          state = S::kAfterAttributeName;
        } else if (c == '=') {
          EndAttributeName();
          state = S::kBeforeAttributeValue;
        } else if (c == 0) {
          attr_bytes.append(kReplacement);
        } else {
          attr_bytes.push_back(Lower(c));
        }
        break;
      }
      case S::kAfterAttributeName: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        if (c == '/') {
          state = S::kSelfClosingStartTag;
        } else if (c == '=') {
          state = S::kBeforeAttributeValue;
        } else if (c == '>') {
          state = S::kData;
          EmitTag();
        } else if (c == kEof) {
          EmitEof();
        } else {
          StartAttribute();
          Reconsume(c);
          state = S::kAttributeName;
        }
        break;
      }
      case S::kBeforeAttributeValue: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        if (c == '"') {
          state = S::kAttributeValueDoubleQuoted;
        } else if (c == '\'') {
          state = S::kAttributeValueSingleQuoted;
        } else if (c == '>') {
          state = S::kData;
          EmitTag();
        } else {
          Reconsume(c);
          state = S::kAttributeValueUnquoted;
        }
        break;
      }
      case S::kAttributeValueDoubleQuoted:
      case S::kAttributeValueSingleQuoted: {
        const bool dq = state == S::kAttributeValueDoubleQuoted;
        const size_t end = FindStop(in, pos, size, dq ? '"' : '\'', '&');
        attr_bytes.append(in + pos, end - pos);
        pos = end;
        const int c = Consume();
        if (c == (dq ? '"' : '\'')) {
          state = S::kAfterAttributeValueQuoted;
        } else if (c == '&') {
          CharacterReference(true);
        } else if (c == 0) {
          attr_bytes.append(kReplacement);
        } else {
          EmitEof();
        }
        break;
      }
      case S::kAttributeValueUnquoted: {
        const size_t end = Scan(pos, kStopUnquoted);
        attr_bytes.append(in + pos, end - pos);
        pos = end;
        const int c = Consume();
        if (IsWhitespace(c)) {
          state = S::kBeforeAttributeName;
        } else if (c == '&') {
          CharacterReference(true);
        } else if (c == '>') {
          state = S::kData;
          EmitTag();
        } else if (c == 0) {
          attr_bytes.append(kReplacement);
        } else if (c == kEof) {
          EmitEof();
        } else {
          attr_bytes.push_back(static_cast<char>(c));
        }
        break;
      }
      case S::kAfterAttributeValueQuoted: {
        const int c = Consume();
        if (IsWhitespace(c)) {
          state = S::kBeforeAttributeName;
        } else if (c == '/') {
          state = S::kSelfClosingStartTag;
        } else if (c == '>') {
          state = S::kData;
          EmitTag();
        } else if (c == kEof) {
          EmitEof();
        } else {
          Reconsume(c);
          state = S::kBeforeAttributeName;
        }
        break;
      }
      case S::kSelfClosingStartTag: {
        const int c = Consume();
        if (c == '>') {
          self_closing = true;
          state = S::kData;
          EmitTag();
        } else if (c == kEof) {
          EmitEof();
        } else {
          Reconsume(c);
          state = S::kBeforeAttributeName;
        }
        break;
      }

      // --- comments ---
      case S::kBogusComment: {
        const int c = Consume();
        if (c == '>') {
          state = S::kData;
          EmitComment();
        } else if (c == kEof) {
          EmitComment();
          eof_pending = true;
        } else if (c == 0) {
          comment.append(kReplacement);
        } else {
          comment.push_back(static_cast<char>(c));
        }
        break;
      }
      case S::kMarkupDeclarationOpen: {
        const std::string_view rest = Rest();
        if (rest.starts_with("--")) {
          pos += 2;
          StartComment();
          state = S::kCommentStart;
        } else if (StartsWithIgnoringCase(rest, "doctype")) {
          pos += 7;
          state = S::kDoctype;
        } else if (rest.starts_with("[CDATA[")) {
          pos += 7;
          if (cdata_allowed) {
            state = S::kCdataSection;
          } else {
            StartComment();
            comment = "[CDATA[";
            state = S::kBogusComment;
          }
        } else {
          StartComment();
          state = S::kBogusComment;
        }
        break;
      }
      case S::kCommentStart: {
        const int c = Consume();
        if (c == '-') {
          state = S::kCommentStartDash;
        } else if (c == '>') {
          state = S::kData;
          EmitComment();
        } else {
          Reconsume(c);
          state = S::kComment;
        }
        break;
      }
      case S::kCommentStartDash:
      case S::kCommentEndDash: {
        const int c = Consume();
        if (c == '-') {
          state = S::kCommentEnd;
        } else if (c == '>' && state == S::kCommentStartDash) {
          state = S::kData;
          EmitComment();
        } else if (c == kEof) {
          EmitComment();
          eof_pending = true;
        } else {
          comment.push_back('-');
          Reconsume(c);
          state = S::kComment;
        }
        break;
      }
      case S::kComment: {
        const size_t end = FindStop(in, pos, size, '<', '-');
        comment.append(in + pos, end - pos);
        pos = end;
        const int c = Consume();
        if (c == '<') {
          comment.push_back('<');
          state = S::kCommentLessThanSign;
        } else if (c == '-') {
          state = S::kCommentEndDash;
        } else if (c == 0) {
          comment.append(kReplacement);
        } else {
          EmitComment();
          eof_pending = true;
        }
        break;
      }
      case S::kCommentLessThanSign: {
        const int c = Consume();
        if (c == '!') {
          comment.push_back('!');
          state = S::kCommentLessThanSignBang;
        } else if (c == '<') {
          comment.push_back('<');
        } else {
          Reconsume(c);
          state = S::kComment;
        }
        break;
      }
      case S::kCommentLessThanSignBang:
      case S::kCommentLessThanSignBangDash: {
        const int c = Consume();
        Reconsume(c);
        if (c == '-') {
          ++pos;
          state = state == S::kCommentLessThanSignBang ? S::kCommentLessThanSignBangDash
                                                       : S::kCommentLessThanSignBangDashDash;
        } else {
          state = state == S::kCommentLessThanSignBang ? S::kComment : S::kCommentEndDash;
        }
        break;
      }
      case S::kCommentLessThanSignBangDashDash:
        // Either way the comment end state takes the character.
        state = S::kCommentEnd;
        break;
      case S::kCommentEnd: {
        const int c = Consume();
        if (c == '>') {
          state = S::kData;
          EmitComment();
        } else if (c == '!') {
          state = S::kCommentEndBang;
        } else if (c == '-') {
          comment.push_back('-');
        } else if (c == kEof) {
          EmitComment();
          eof_pending = true;
        } else {
          comment.append("--");
          Reconsume(c);
          state = S::kComment;
        }
        break;
      }
      case S::kCommentEndBang: {
        const int c = Consume();
        if (c == '-') {
          comment.append("--!");
          state = S::kCommentEndDash;
        } else if (c == '>') {
          state = S::kData;
          EmitComment();
        } else if (c == kEof) {
          EmitComment();
          eof_pending = true;
        } else {
          comment.append("--!");
          Reconsume(c);
          state = S::kComment;
        }
        break;
      }

      // --- DOCTYPE ---
      case S::kDoctype: {
        const int c = Consume();
        if (c == kEof) {
          StartDoctype();
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          if (!IsWhitespace(c)) Reconsume(c);
          state = S::kBeforeDoctypeName;
        }
        break;
      }
      case S::kBeforeDoctypeName: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        StartDoctype();
        if (c == '>') {
          state = S::kData;
          EmitDoctypeQuirks();
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          if (c == 0) {
            doctype_name.append(kReplacement);
          } else {
            doctype_name.push_back(Lower(c));
          }
          state = S::kDoctypeName;
        }
        break;
      }
      case S::kDoctypeName: {
        const int c = Consume();
        if (IsWhitespace(c)) {
          state = S::kAfterDoctypeName;
        } else if (c == '>') {
          state = S::kData;
          EmitDoctype();
        } else if (c == 0) {
          doctype_name.append(kReplacement);
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          doctype_name.push_back(Lower(c));
        }
        break;
      }
      case S::kAfterDoctypeName: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        if (c == '>') {
          state = S::kData;
          EmitDoctype();
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          Reconsume(c);
          if (StartsWithIgnoringCase(Rest(), "public")) {
            pos += 6;
            state = S::kAfterDoctypePublicKeyword;
          } else if (StartsWithIgnoringCase(Rest(), "system")) {
            pos += 6;
            state = S::kAfterDoctypeSystemKeyword;
          } else {
            force_quirks = true;
            state = S::kBogusDoctype;
          }
        }
        break;
      }
      case S::kAfterDoctypePublicKeyword:
      case S::kBeforeDoctypePublicIdentifier:
      case S::kAfterDoctypeSystemKeyword:
      case S::kBeforeDoctypeSystemIdentifier: {
        const bool is_public =
            state == S::kAfterDoctypePublicKeyword || state == S::kBeforeDoctypePublicIdentifier;
        const bool after_keyword =
            state == S::kAfterDoctypePublicKeyword || state == S::kAfterDoctypeSystemKeyword;
        const int c = Consume();
        if (IsWhitespace(c)) {
          if (after_keyword) {
            state =
                is_public ? S::kBeforeDoctypePublicIdentifier : S::kBeforeDoctypeSystemIdentifier;
          }
        } else if (c == '"' || c == '\'') {
          if (is_public) {
            has_public_id = true;
            public_id.clear();
            state = c == '"' ? S::kDoctypePublicIdentifierDoubleQuoted
                             : S::kDoctypePublicIdentifierSingleQuoted;
          } else {
            has_system_id = true;
            system_id.clear();
            state = c == '"' ? S::kDoctypeSystemIdentifierDoubleQuoted
                             : S::kDoctypeSystemIdentifierSingleQuoted;
          }
        } else if (c == '>') {
          state = S::kData;
          EmitDoctypeQuirks();
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          force_quirks = true;
          Reconsume(c);
          state = S::kBogusDoctype;
        }
        break;
      }
      case S::kDoctypePublicIdentifierDoubleQuoted:
      case S::kDoctypePublicIdentifierSingleQuoted:
      case S::kDoctypeSystemIdentifierDoubleQuoted:
      case S::kDoctypeSystemIdentifierSingleQuoted: {
        const bool is_public = state == S::kDoctypePublicIdentifierDoubleQuoted ||
                               state == S::kDoctypePublicIdentifierSingleQuoted;
        const char quote = state == S::kDoctypePublicIdentifierDoubleQuoted ||
                                   state == S::kDoctypeSystemIdentifierDoubleQuoted
                               ? '"'
                               : '\'';
        std::string& id = is_public ? public_id : system_id;
        const int c = Consume();
        if (c == quote) {
          state = is_public ? S::kAfterDoctypePublicIdentifier : S::kAfterDoctypeSystemIdentifier;
        } else if (c == 0) {
          id.append(kReplacement);
        } else if (c == '>') {
          state = S::kData;
          EmitDoctypeQuirks();
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          id.push_back(static_cast<char>(c));
        }
        break;
      }
      case S::kAfterDoctypePublicIdentifier:
      case S::kBetweenDoctypePublicAndSystemIdentifiers: {
        const int c = Consume();
        if (IsWhitespace(c)) {
          state = S::kBetweenDoctypePublicAndSystemIdentifiers;
        } else if (c == '>') {
          state = S::kData;
          EmitDoctype();
        } else if (c == '"' || c == '\'') {
          has_system_id = true;
          system_id.clear();
          state = c == '"' ? S::kDoctypeSystemIdentifierDoubleQuoted
                           : S::kDoctypeSystemIdentifierSingleQuoted;
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          force_quirks = true;
          Reconsume(c);
          state = S::kBogusDoctype;
        }
        break;
      }
      case S::kAfterDoctypeSystemIdentifier: {
        const int c = Consume();
        if (IsWhitespace(c)) break;
        if (c == '>') {
          state = S::kData;
          EmitDoctype();
        } else if (c == kEof) {
          EmitDoctypeQuirks();
          eof_pending = true;
        } else {
          Reconsume(c);
          state = S::kBogusDoctype;
        }
        break;
      }
      case S::kBogusDoctype: {
        const int c = Consume();
        if (c == '>') {
          state = S::kData;
          EmitDoctype();
        } else if (c == kEof) {
          EmitDoctype();
          eof_pending = true;
        }
        break;
      }

      // --- CDATA sections ---
      case S::kCdataSection: {
        const size_t end = FindStop(in, pos, size, ']', '\0');
        if (end > pos) EmitInput(pos, end);
        pos = end;
        const int c = Consume();
        if (c == ']') {
          state = S::kCdataSectionBracket;
        } else if (c == 0) {
          EmitCurrent();
        } else {
          EmitEof();
        }
        break;
      }
      case S::kCdataSectionBracket: {
        const int c = Consume();
        if (c == ']') {
          state = S::kCdataSectionEnd;
        } else {
          EmitBytes("]");
          Reconsume(c);
          state = S::kCdataSection;
        }
        break;
      }
      case S::kCdataSectionEnd: {
        const int c = Consume();
        if (c == ']') {
          EmitBytes("]");
        } else if (c == '>') {
          state = S::kData;
        } else {
          EmitBytes("]]");
          Reconsume(c);
          state = S::kCdataSection;
        }
        break;
      }
    }
  }
}

Tokenizer::Tokenizer(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
Tokenizer::~Tokenizer() = default;

const Token& Tokenizer::Next() { return impl_->Next(); }

void Tokenizer::SetState(State state) {
  switch (state) {
    case State::kData:
      impl_->state = S::kData;
      break;
    case State::kRcdata:
      impl_->state = S::kRcdata;
      break;
    case State::kRawtext:
      impl_->state = S::kRawtext;
      break;
    case State::kScriptData:
      impl_->state = S::kScriptData;
      break;
    case State::kPlaintext:
      impl_->state = S::kPlaintext;
      break;
    case State::kCdataSection:
      impl_->state = S::kCdataSection;
      break;
  }
}

void Tokenizer::SetLastStartTag(std::string_view name) { impl_->last_start_tag.assign(name); }

void Tokenizer::SetCdataAllowed(bool allowed) { impl_->cdata_allowed = allowed; }

}  // namespace html
