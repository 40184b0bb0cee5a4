#include "article/line_writer.h"

#include <array>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "article/block_tree.h"
#include "html/tag.h"

namespace article {

namespace {

// Bytes that may start white space: ASCII white space, and the lead bytes
// of the no-break space (C2 A0) and the ideographic space (E3 80 80).
constexpr std::array<bool, 256> kMayStartWhite = [] {
  std::array<bool, 256> may{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\xC2', '\xE3'}) may[c] = true;
  return may;
}();

// The length of the white space that starts text[i]; 0 for anything else.
size_t WhiteAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (!kMayStartWhite[c]) return 0;
  if (c == 0xC2) return i + 1 < text.size() && text[i + 1] == '\xA0' ? 2 : 0;
  if (c == 0xE3) {
    return i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\x80' ? 3 : 0;
  }
  return 1;
}

// Whether `line` shows nothing: it is made only of zero-width characters
// (spaces, joiners, the word joiner, the byte order mark) and spaces, which
// editors leave behind as spacers between sections.
bool ShowsNothing(std::string_view line) {
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 3 > line.size()) return false;
    const auto b1 = static_cast<unsigned char>(line[i + 1]);
    const auto b2 = static_cast<unsigned char>(line[i + 2]);
    const bool zero_width = (line[i] == '\xE2' && b1 == 0x80 && b2 >= 0x8B && b2 <= 0x8D) ||
                            (line[i] == '\xE2' && b1 == 0x81 && b2 == 0xA0) ||
                            (line[i] == '\xEF' && b1 == 0xBB && b2 == 0xBF);
    if (!zero_width) return false;
    i += 3;
  }
  return true;
}

bool IsCell(const html::Node* node) { return node->Is(html::Tag::kTd) || node->Is(html::Tag::kTh); }

}  // namespace

void LineWriter::Text(std::string_view text) {
  // Written into room made at once, a word at a time: the bytes up to the
  // next one that may start white space are copied by a tight loop, and
  // appending each word on its own would cost more. The state is kept in
  // locals, which the writes cannot alias.
  Room(text.size() + 1);  // at most one space more than the text
  char* const begin = out_.data();
  const size_t start = size_;
  char* w = begin + start;
  bool space = space_;
  bool in_line = in_line_;
  const char* const p = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
#if defined(__SSE2__)
    // Sixteen bytes with no lead byte of a wide space are written a word at
    // a time, each word by one store; and at once where they are words
    // parted by single ASCII spaces, starting in a word (after a space
    // pending). White space that ends them is left pending, for more may
    // follow it.
    if (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const auto eq = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      const __m128i spaces_mask = eq(' ');
      const __m128i white_mask =
          _mm_or_si128(_mm_or_si128(spaces_mask, eq('\t')),
                       _mm_or_si128(_mm_or_si128(eq('\n'), eq('\r')), eq('\f')));
      if (_mm_movemask_epi8(_mm_or_si128(eq('\xC2'), eq('\xE3'))) == 0) {
        const auto white = static_cast<unsigned>(_mm_movemask_epi8(white_mask));
        const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(spaces_mask));
        if (white == spaces && (spaces & 1) == 0 && (spaces & (spaces >> 1)) == 0) {
          const bool ends_in_space = (spaces & 0x8000) != 0;
          *w = ' ';
          w += space;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
          w += 16 - ends_in_space;
          space = ends_in_space;
          in_line = true;
        } else {
          // Each word is stored from a copy of the sixteen, whose second
          // half lets a load start at any of them.
          alignas(16) char window[32];
          _mm_store_si128(reinterpret_cast<__m128i*>(window), v);
          _mm_store_si128(reinterpret_cast<__m128i*>(window + 16), _mm_setzero_si128());
          unsigned done = 0;  // the bytes of the sixteen looked at
          for (unsigned words = ~white & 0xFFFF; words != 0;) {
            const auto start = static_cast<unsigned>(__builtin_ctz(words));
            if (start > done) space = in_line;
            const unsigned white_after = white >> start;
            const unsigned end =
                white_after == 0 ? 16 : start + static_cast<unsigned>(__builtin_ctz(white_after));
            *w = ' ';
            w += space;
            space = false;
            in_line = true;
            // Sixteen bytes stored fit the room while as many are left in
            // the text (`w` is at most a space further into the room than
            // the word into the text); at its end, the word's alone.
            if (i + start + 16 <= n) {
              _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + start)));
            } else {
              std::memcpy(w, window + start, end - start);
            }
            w += end - start;
            done = end;
            words &= ~((1u << end) - 1);
          }
          if (done < 16) space = in_line;
        }
        i += 16;
        continue;
      }
    }
#endif
    if (kMayStartWhite[static_cast<unsigned char>(p[i])]) {
      if (const size_t white = WhiteAt(text, i); white > 0) {
        space = in_line;
        i += white;
        continue;
      }
    }
    // A word: its first byte (white space's lead byte or not), then the
    // bytes up to the next that may start white space.
    *w = ' ';
    w += space;
    space = false;
    in_line = true;
    *w++ = p[i++];
#if defined(__SSE2__)
    // Sixteen bytes stored at once, of which those before the first that
    // may start white space are kept. The room holds them: `w` is at most
    // one byte (a space) further into it than `i` is into the text.
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const auto eq = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      const __m128i may_start_white = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(eq(' '), eq('\t')), _mm_or_si128(eq('\n'), eq('\r'))),
          _mm_or_si128(eq('\f'), _mm_or_si128(eq('\xC2'), eq('\xE3'))));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(may_start_white));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      const size_t run = mask == 0 ? 16 : static_cast<size_t>(__builtin_ctz(mask));
      w += run;
      i += run;
      if (mask != 0) break;
    }
#endif
    while (i < n && !kMayStartWhite[static_cast<unsigned char>(p[i])]) *w++ = p[i++];
  }
  space_ = space;
  in_line_ = in_line;
  size_ = static_cast<size_t>(w - begin);
}

bool LineWriter::Enter(const html::Node* element) {
  if (element->Is(html::Tag::kBr)) {
    Break();
    return false;
  }
  if (!IsBlock(element)) return false;
  // Table cells of one row share its line.
  if (IsCell(element)) {
    space_ = in_line_;
    return false;
  }
  Break();
  return true;
}

bool SeenNumbers::Insert(std::uint64_t number) {
  if (number == 0) {
    const bool fresh = !zero_;
    zero_ = true;
    return fresh;
  }
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  // The numbers are hashes: their low bits are as good as any.
  for (size_t at = number & mask;; at = (at + 1) & mask) {
    if (slots_[at] == number) return false;
    if (slots_[at] == 0) {
      slots_[at] = number;
      ++used_;
      return true;
    }
  }
}

void SeenNumbers::Grow() {
  std::vector<std::uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2, 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const std::uint64_t number : old) {
    if (number == 0) continue;
    size_t at = number & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = number;
  }
}

void LineWriter::EndLine() {
  if (drop_repeated_lines_ && size_ - line_start_ <= kMaxBlankLine &&
      ShowsNothing(std::string_view(out_.data() + line_start_, size_ - line_start_))) {
    size_ = line_start_;
    return;
  }
  if (drop_repeated_lines_ && size_ - line_start_ >= kMinRepeatedLine) {
    const std::string_view line(out_.data() + line_start_, size_ - line_start_);
    if (!lines_.Insert(std::hash<std::string_view>{}(line))) {
      size_ = line_start_;
      return;
    }
  }
  Room(1);
  out_[size_++] = '\n';
  line_start_ = size_;
}

std::string LineWriter::Take() {
  Break();
  out_.resize(size_);
  if (!out_.empty() && out_.back() == '\n') out_.pop_back();
  std::string text = std::move(out_);
  out_.clear();
  size_ = line_start_ = 0;
  return text;
}

}  // namespace article
