// ASCII helpers for the tree builder: case-insensitive comparisons and the
// HTML notion of white space.
#ifndef NEWSBRIEF_HTML_ASCII_H_
#define NEWSBRIEF_HTML_ASCII_H_

#include <cstddef>
#include <string_view>

namespace html {

inline char ToAsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToAsciiLower(a[i]) != lowerB[i]) return false;
  }
  return true;
}

inline bool StartsWithIgnoringAsciiCase(std::string_view a, std::string_view lowerPrefix) {
  return a.size() >= lowerPrefix.size() &&
         EqualsIgnoringAsciiCase(a.substr(0, lowerPrefix.size()), lowerPrefix);
}

// Tab, LF, FF, CR and space.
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
