// Cutting a text to a number of bytes without splitting a line or a
// character where that can be helped.
#ifndef NEWSBRIEF_BASE_TEXT_CUT_H_
#define NEWSBRIEF_BASE_TEXT_CUT_H_

#include <cstddef>
#include <string_view>

namespace base {

// The start of `text` that holds at most `max_bytes` bytes: all of it when
// it fits; else up to the last line end (the text before its LF, and before
// a CR in front of that) when one falls in the last fifth of `max_bytes`;
// else up to the last UTF-8 character boundary. A byte that is not part of
// a well-formed sequence counts as a character of its own.
std::string_view CutText(std::string_view text, size_t max_bytes);

}  // namespace base

#endif  // NEWSBRIEF_BASE_TEXT_CUT_H_
