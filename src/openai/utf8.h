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
// byte does not start one (or `text` is empty).
std::size_t ValidSequenceLength(std::string_view text);

// `text` with each invalid byte replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_UTF8_H_
