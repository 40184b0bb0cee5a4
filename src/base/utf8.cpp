#include "base/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (*p < 0x80) return 1;
  return SequenceLength(p, p + text.size());
}

char32_t Utf8CodePoint(std::string_view sequence) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 1) return byte(0);
  // The lead byte keeps 7 - length bits, each continuation byte 6.
  char32_t code = byte(0) & (0x7F >> sequence.size());
  for (size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out += kReplacementCharacter;
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

namespace {

// The walk of IsValidUtf8: stops at the first bad byte, or with kCount goes
// on past it and counts into `census` until it holds `most` (checked where
// ASCII and the rest meet). The count costs the check nothing.
template <bool kCount>
bool Walk(std::string_view text, Utf8Census* census, size_t most) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  while (p < end) {
    if constexpr (kCount) {
      if (census->sequences + census->bad >= most) return true;
    }
    if (*p < 0x80) {
      // Skip ASCII 64 bytes at a time with SSE2, or four words at a time,
      // while it lasts (markup and Western text), then a word at a time; on little-endian machines
      // the lowest set high bit tells which byte of the word ends the run.
#if defined(__SSE2__)
      while (end - p >= 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
        p += 64;
      }
#endif
      while (end - p >= 32) {
        uint64_t words[4];
        std::memcpy(words, p, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) break;
        p += 32;
      }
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
    // Runs of three-byte sequences (CJK text) take a short path, two at a
    // time where a word holds them: lead bytes E1-EC and EE-EF, whose
    // continuation bytes may be any of 80-BF.
    if constexpr (std::endian::native == std::endian::little) {
      while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0x0000C0C0F0C0C0F0ULL) != 0x00008080E08080E0ULL) break;
        const unsigned first = p[0] & 0x0F, second = p[3] & 0x0F;
        if (first == 0 || first == 0xD || second == 0 || second == 0xD) break;
        p += 6;
        if constexpr (kCount) census->sequences += 2;
      }
    }
    while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && p[0] != 0xE0 && p[0] != 0xED &&
           (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      p += 3;
      if constexpr (kCount) ++census->sequences;
    }
    if (p == end || *p < 0x80) continue;
    if constexpr (kCount) {
      // Text in a legacy encoding: a run of bytes beyond ASCII, mostly bad,
      // counted in one loop.
      while (p < end && *p >= 0x80) {
        const size_t length = SequenceLength(p, end);
        if (length == 0) {
          ++census->bad;
          ++p;
        } else {
          ++census->sequences;
          p += length;
        }
      }
    } else {
      const size_t length = SequenceLength(p, end);
      if (length == 0) return false;
      p += length;
    }
  }
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) { return Walk<false>(text, nullptr, 0); }

Utf8Census CountUtf8(std::string_view text, size_t most) {
  Utf8Census census;
  Walk<true>(text, &census, most);
  return census;
}

}  // namespace base
