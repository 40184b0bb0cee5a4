// ASCII helpers for the parser: the base ones it uses, case-insensitive
// prefixes and the HTML notion of white space.
#ifndef NEWSBRIEF_HTML_ASCII_H_
#define NEWSBRIEF_HTML_ASCII_H_

#include <cstddef>
#include <string_view>

#include "base/ascii.h"

namespace html {

using base::AsciiLower;
using base::EqualsIgnoringAsciiCase;
using base::IsAsciiAlpha;

inline bool StartsWithIgnoringAsciiCase(std::string_view a, std::string_view prefix) {
  return a.size() >= prefix.size() && EqualsIgnoringAsciiCase(a.substr(0, prefix.size()), prefix);
}

// Tab, LF, FF, CR and space.
inline constexpr std::string_view kHtmlWhitespace = "\t\n\f\r ";
inline bool IsHtmlWhitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The length of the white-space run at the start of `text`.
inline std::size_t LeadingWhitespace(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsHtmlWhitespace(text[n])) ++n;
  return n;
}

}  // namespace html

#endif  // NEWSBRIEF_HTML_ASCII_H_
