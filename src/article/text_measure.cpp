#include "article/text_measure.h"

namespace article {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

TextMeasure Measure(std::string_view text) {
  TextMeasure m;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\f':
          break;
        case ',':
        case '.':
        case '!':
        case '?':
        case ';':
          ++m.chars;
          ++m.punctuation;
          break;
        default:
          ++m.chars;
      }
      continue;
    }
    if (IsContinuation(c)) continue;
    // No-break space (C2 A0) and the ideographic space (E3 80 80) are white.
    if (c == 0xC2 && i + 1 < n && p[i + 1] == 0xA0) continue;
    if (c == 0xE3 && i + 2 < n && p[i + 1] == 0x80) {
      if (p[i + 2] == 0x80) continue;
      if (p[i + 2] == 0x81 || p[i + 2] == 0x82) ++m.punctuation;  // 、 。
    } else if (c == 0xEF && i + 2 < n && p[i + 1] == 0xBC) {
      const unsigned char last = p[i + 2];
      if (last == 0x8C || last == 0x81 || last == 0x9F || last == 0x9B)
        ++m.punctuation;  // ，！？；
    }
    ++m.chars;
  }
  return m;
}

}  // namespace article
