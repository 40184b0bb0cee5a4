// UTF-8 validity.
//
// A text is valid UTF-8 when it is a sequence of shortest-form encodings of
// code points up to U+10FFFF that are not surrogates (the Unicode standard's
// "well-formed UTF-8"). Overlong forms, surrogates, stray continuation bytes
// and truncated sequences make it invalid.
#ifndef NEWSBRIEF_BASE_UTF8_H_
#define NEWSBRIEF_BASE_UTF8_H_

#include <string_view>

namespace base {

// Whether `text` is valid UTF-8. Runs of ASCII are checked eight bytes at a
// time, so markup-heavy pages cost little more than a pass of the memory.
bool IsValidUtf8(std::string_view text);

}  // namespace base

#endif  // NEWSBRIEF_BASE_UTF8_H_
