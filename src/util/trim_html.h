// The line cleaner.
#ifndef NEWSBRIEF_UTIL_TRIM_HTML_H_
#define NEWSBRIEF_UTIL_TRIM_HTML_H_

#include <string>
#include <string_view>

namespace util {

// Splits `data` at every LF, trims spaces (U+0020 only) from both ends of each
// piece, drops pieces that are then empty or a lone CR, and joins the rest
// with single LFs.
std::string TrimHtml(std::string_view data);

}  // namespace util

#endif  // NEWSBRIEF_UTIL_TRIM_HTML_H_
