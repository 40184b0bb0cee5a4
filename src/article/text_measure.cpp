#include "article/text_measure.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace article {

namespace {

#if !defined(__SSE2__)
// Per byte, packed so that one load and one add count both: whether it
// starts a character other than ASCII white space (low half) and whether it
// is an ASCII sentence mark (high half). Counting by table keeps the loop
// free of branches a mix of scripts would mispredict.
constexpr std::array<std::uint64_t, 256> kCounts = [] {
  std::array<std::uint64_t, 256> counts{};
  for (int c = 0; c < 256; ++c) counts[c] = (c & 0xC0) != 0x80 ? 1 : 0;
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) counts[c] = 0;
  for (unsigned char c : {',', '.', '!', '?', ';'}) counts[c] |= std::uint64_t{1} << 32;
  return counts;
}();
#endif

constexpr bool IsAsciiMark(unsigned char c) {
  return c == ',' || c == '.' || c == '!' || c == '?' || c == ';';
}

// What a lead byte of wide white space or a wide mark at p[i] (of the n at
// p) changes in `m`, past the character kCounts counts for it.
inline void CountWide(const unsigned char* p, size_t n, size_t i, TextMeasure& m) {
  const unsigned char c = p[i];
  // No-break space (C2 A0) and the ideographic space (E3 80 80) are white;
  // 、。(E3 80 81/82) and ，！？；(EF BC 8C/81/9F/9B) are marks.
  if (c == 0xC2) {
    if (i + 1 < n && p[i + 1] == 0xA0) --m.chars;
  } else if (c == 0xE3) {
    if (i + 2 < n && p[i + 1] == 0x80) {
      if (p[i + 2] == 0x80) --m.chars;
      if (p[i + 2] == 0x81 || p[i + 2] == 0x82) ++m.punctuation;
    }
  } else if (c == 0xEF) {
    if (i + 2 < n && p[i + 1] == 0xBC) {
      const unsigned char last = p[i + 2];
      if (last == 0x8C || last == 0x81 || last == 0x9F || last == 0x9B) ++m.punctuation;
    }
  }
}

#if defined(__SSE2__)
// The bits set in each 16-bit half of `x`: the low half's count in bits 0
// to 4, the high half's in bits 16 to 20. Inline, where __builtin_popcount
// is a library call for the base x86-64.
inline std::uint32_t HalfBitCounts(std::uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x + (x >> 8)) & 0x001F001Fu;
}

// What each of sixteen bytes is, as masks of bytes (0xFF where true).
struct Sixteen {
  __m128i not_counted;  // a continuation byte or ASCII white space
  __m128i marks;        // an ASCII sentence mark
  __m128i wide;         // the lead byte of a wide space or mark (CountWide)
};

inline Sixteen Classify(__m128i v) {
  const auto eq = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Continuation bytes are 0x80 to 0xBF: below -64 as signed bytes.
  const __m128i continuation = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
  const __m128i white = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(eq(' '), eq('\t')), _mm_or_si128(eq('\n'), eq('\r'))), eq('\f'));
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(eq(','), eq('.')), _mm_or_si128(eq('!'), eq('?'))), eq(';'));
  const __m128i wide = _mm_or_si128(_mm_or_si128(eq('\xC2'), eq('\xE3')), eq('\xEF'));
  return Sixteen{_mm_or_si128(continuation, white), marks, wide};
}

// CountWide for each lead byte that `wide` (a movemask) has a bit for, the
// bytes from p[i] on.
inline void CountWides(std::uint32_t wide, const unsigned char* p, size_t n, size_t i,
                       TextMeasure& m) {
  for (; wide != 0; wide &= wide - 1) {
    CountWide(p, n, i + static_cast<size_t>(__builtin_ctz(wide)), m);
  }
}

// The sum of the sixteen bytes of `v`.
inline std::uint32_t SumOfBytes(__m128i v) {
  const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) +
                                    _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

}  // namespace

TextMeasure Measure(std::string_view text) {
  TextMeasure m;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time, each kind counted in its byte of a sum of
  // sixteen, which is added up before a byte can overflow.
  size_t i = 0;
  while (i + 16 <= n) {
    const size_t blocks = std::min<size_t>((n - i) / 16, 255);
    __m128i not_counted = _mm_setzero_si128();
    __m128i marks = _mm_setzero_si128();
    for (const size_t end = i + 16 * blocks; i < end; i += 16) {
      const Sixteen k = Classify(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      not_counted = _mm_sub_epi8(not_counted, k.not_counted);
      marks = _mm_sub_epi8(marks, k.marks);
      if (const int wide = _mm_movemask_epi8(k.wide); wide != 0) [[unlikely]] {
        CountWides(static_cast<std::uint32_t>(wide), p, n, i, m);
      }
    }
    m.chars += static_cast<std::uint32_t>(16 * blocks) - SumOfBytes(not_counted);
    m.punctuation += SumOfBytes(marks);
  }
  // The last few bytes through a copy of sixteen, not read past the text.
  if (i < n) {
    unsigned char last[16] = {};
    std::memcpy(last, p + i, n - i);
    const std::uint32_t valid = (std::uint32_t{1} << (n - i)) - 1;
    const Sixteen k = Classify(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last)));
    const auto counted = ~static_cast<std::uint32_t>(_mm_movemask_epi8(k.not_counted)) & valid;
    const auto mark_bits = static_cast<std::uint32_t>(_mm_movemask_epi8(k.marks)) & valid;
    const std::uint32_t both = HalfBitCounts(counted | (mark_bits << 16));
    m.chars += both & 0xFFFF;
    m.punctuation += both >> 16;
    CountWides(static_cast<std::uint32_t>(_mm_movemask_epi8(k.wide)) & valid, p, n, i, m);
  }
#else
  // The text's sums, in the halves of kCounts; a text node is far under
  // 2^32 bytes.
  std::uint64_t counts = 0;
  for (size_t i = 0; i < n; ++i) {
    counts += kCounts[p[i]];
    if (p[i] == 0xC2 || p[i] == 0xE3 || p[i] == 0xEF) CountWide(p, n, i, m);
  }
  m.chars += static_cast<std::uint32_t>(counts);
  m.punctuation += static_cast<std::uint32_t>(counts >> 32);
#endif
  return m;
}

bool HasSentenceMark(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (IsAsciiMark(c)) return true;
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
