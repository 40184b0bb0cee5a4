#include "base/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace base {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The length of the well-formed sequence at `p` (whose first byte is not
// ASCII), or 0 when there is none. The lead byte fixes the length and the
// range of the second byte, which excludes overlong forms, surrogates and
// code points above U+10FFFF.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - p) < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      // Skip ASCII a word at a time; on little-endian machines the lowest set
      // high bit tells which byte of the word ends the run.
      while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t high = word & kHighBits;
        if (high == 0) {
          p += 8;
          continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
          p += std::countr_zero(high) / 8;
        } else {
          while (*p < 0x80) ++p;
        }
        break;
      }
      while (p < end && *p < 0x80) ++p;
      if (p == end) return true;
    }
    // Runs of three-byte sequences (CJK text) take a short path.
    while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && p[0] != 0xE0 && p[0] != 0xED &&
           (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      p += 3;
    }
    if (p == end || *p < 0x80) continue;
    const size_t length = SequenceLength(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

}  // namespace base
