// UTF-8 validity as the chat service's JSON expects it.
//
// A byte belongs to a valid sequence only when the sequence is the shortest
// encoding of a code point up to U+10FFFF that is not a surrogate. Every other
// byte (a stray continuation byte, the lead byte of a truncated or overlong
// sequence, a surrogate or an out-of-range lead) is invalid on its own: the
// next byte is examined afresh.
#ifndef NEWSBRIEF_OPENAI_UTF8_H_
#define NEWSBRIEF_OPENAI_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace openai {

// The length of the valid sequence that starts `text`, or 0 when the first
// byte does not start one (or `text` is empty). Inline: texts are checked a
// character at a time.
inline std::size_t ValidSequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;

  // The lead byte fixes the length and the range of the second byte; the
  // narrowed ranges exclude overlong forms, surrogates and code points above
  // U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3, low = 0xA0;
  } else if (lead >= 0xE1 && lead <= 0xEC) {
    length = 3;
  } else if (lead == 0xED) {
    length = 3, high = 0x9F;
  } else if (lead >= 0xEE && lead <= 0xEF) {
    length = 3;
  } else if (lead == 0xF0) {
    length = 4, low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4, high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// `text` with each invalid byte replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_UTF8_H_
