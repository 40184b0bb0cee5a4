// UTF-8 validity.
//
// A text is valid UTF-8 when it is a sequence of shortest-form encodings of
// code points up to U+10FFFF that are not surrogates (the Unicode standard's
// "well-formed UTF-8"). Overlong forms, surrogates, stray continuation bytes
// and truncated sequences make it invalid.
#ifndef NEWSBRIEF_BASE_UTF8_H_
#define NEWSBRIEF_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Whether `text` is valid UTF-8. Runs of ASCII are checked eight bytes at a
// time, so markup-heavy pages cost little more than a pass of the memory.
bool IsValidUtf8(std::string_view text);

// How far `text` is from valid UTF-8: its well-formed multi-byte sequences,
// and the bytes that start none (each on its own, as ReplaceInvalidUtf8
// replaces them). About as fast as IsValidUtf8. With `most`, counting stops
// soon after the two together reach it: at the end of the run of ASCII or of
// other bytes where they do.
struct Utf8Census {
  size_t sequences = 0;
  size_t bad = 0;
};
Utf8Census CountUtf8(std::string_view text, size_t most = static_cast<size_t>(-1));

// The length of the well-formed sequence that starts `text`: 1 for an ASCII
// byte, 2 to 4 for the others, 0 when the first byte starts none (or `text`
// is empty). A caller that steps over a bad byte and looks again at the next
// one sees each byte of a broken sequence as bad on its own.
size_t Utf8SequenceLength(std::string_view text);

// The code point of `sequence`, a well-formed sequence as measured by
// Utf8SequenceLength.
char32_t Utf8CodePoint(std::string_view sequence);

// Appends `code_point` (at most U+10FFFF) as UTF-8. Inline: the tokenizer's
// character references call it per character.
inline void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// `text` with each byte that starts no well-formed sequence replaced by
// U+FFFD, one replacement per byte.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace base

#endif  // NEWSBRIEF_BASE_UTF8_H_
