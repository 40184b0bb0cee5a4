// The character reference states of the tokenizer, from the state that met
// an '&' to their end in one step.
#include <string>
#include <string_view>

#include "html/char_ref.h"
#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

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

}  // namespace html
