#include "article/text_measure.h"

#include <array>

namespace article {

namespace {

// Per byte: whether it starts a character other than ASCII white space (1)
// and whether it is an ASCII sentence mark (1). Counting by table keeps the
// loop free of branches a mix of scripts would mispredict.
constexpr std::array<std::uint8_t, 256> kStartsCharacter = [] {
  std::array<std::uint8_t, 256> starts{};
  for (int c = 0; c < 256; ++c) starts[c] = (c & 0xC0) != 0x80;
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) starts[c] = 0;
  return starts;
}();

constexpr std::array<std::uint8_t, 256> kAsciiMark = [] {
  std::array<std::uint8_t, 256> marks{};
  for (unsigned char c : {',', '.', '!', '?', ';'}) marks[c] = 1;
  return marks;
}();

}  // namespace

TextMeasure Measure(std::string_view text) {
  TextMeasure m;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    m.chars += kStartsCharacter[c];
    m.punctuation += kAsciiMark[c];
    if (c != 0xC2 && c != 0xE3 && c != 0xEF) [[likely]] {
      continue;
    }
    // No-break space (C2 A0) and the ideographic space (E3 80 80) are white;
    // 、。(E3 80 81/82) and ，！？；(EF BC 8C/81/9F/9B) are marks.
    if (c == 0xC2) {
      if (i + 1 < n && p[i + 1] == 0xA0) --m.chars;
    } else if (c == 0xE3) {
      if (i + 2 < n && p[i + 1] == 0x80) {
        if (p[i + 2] == 0x80) --m.chars;
        if (p[i + 2] == 0x81 || p[i + 2] == 0x82) ++m.punctuation;
      }
    } else if (i + 2 < n && p[i + 1] == 0xBC) {
      const unsigned char last = p[i + 2];
      if (last == 0x8C || last == 0x81 || last == 0x9F || last == 0x9B) ++m.punctuation;
    }
  }
  return m;
}

bool HasSentenceMark(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (kAsciiMark[c] != 0) return true;
    if (c == 0xE3 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0x81 || p[i + 2] == 0x82)) {
      return true;
    }
    if (c == 0xEF && i + 2 < n && p[i + 1] == 0xBC) {
      const unsigned char last = p[i + 2];
      if (last == 0x8C || last == 0x81 || last == 0x9F || last == 0x9B) return true;
    }
  }
  return false;
}

}  // namespace article
