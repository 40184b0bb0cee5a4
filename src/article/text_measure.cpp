#include "article/text_measure.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace article {

namespace {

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

constexpr bool IsAsciiMark(unsigned char c) {
  return c == ',' || c == '.' || c == '!' || c == '?' || c == ';';
}

// Counts the byte at p[i] of the n at p into `counts` (kCounts' halves)
// and `m` (what the lead bytes of wide white space and marks change).
inline void CountByte(const unsigned char* p, size_t n, size_t i, std::uint64_t& counts,
                      TextMeasure& m) {
  const unsigned char c = p[i];
  counts += kCounts[c];
  if (c != 0xC2 && c != 0xE3 && c != 0xEF) [[likely]] {
    return;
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

}  // namespace

TextMeasure Measure(std::string_view text) {
  TextMeasure m;
  // The text's sums, in the halves of kCounts; a text node is far under
  // 2^32 bytes.
  std::uint64_t counts = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, counted by masks where none of them is the
  // lead byte of a wide space or mark (the run of prose in any script);
  // the others byte by byte.
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lead = _mm_or_si128(_mm_or_si128(eq(v, '\xC2'), eq(v, '\xE3')), eq(v, '\xEF'));
    if (_mm_movemask_epi8(lead) != 0) {
      for (size_t j = i; j < i + 16; ++j) CountByte(p, n, j, counts, m);
      continue;
    }
    // Continuation bytes are 0x80 to 0xBF: below -64 as signed bytes.
    const __m128i continuation = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
    const __m128i white = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(eq(v, ' '), eq(v, '\t')), _mm_or_si128(eq(v, '\n'), eq(v, '\r'))),
        eq(v, '\f'));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(eq(v, ','), eq(v, '.')), _mm_or_si128(eq(v, '!'), eq(v, '?'))),
        eq(v, ';'));
    const auto not_counted =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(continuation, white)));
    m.chars += 16 - static_cast<std::uint32_t>(__builtin_popcount(not_counted));
    m.punctuation += static_cast<std::uint32_t>(
        __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(marks))));
  }
#endif
  for (; i < n; ++i) CountByte(p, n, i, counts, m);
  m.chars += static_cast<std::uint32_t>(counts);
  m.punctuation += static_cast<std::uint32_t>(counts >> 32);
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
