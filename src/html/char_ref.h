// Character references: the lookups and replacements the tokenizer applies
// after an '&'. The tokenizer drives the surrounding states; this file holds
// the tables and the arithmetic.
#ifndef NEWSBRIEF_HTML_CHAR_REF_H_
#define NEWSBRIEF_HTML_CHAR_REF_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace html {

struct NamedReferenceMatch {
  size_t length = 0;       // bytes of `text` matched; 0 when nothing matched
  std::string_view value;  // the replacement, UTF-8
};

// The longest named reference that `text` (the bytes after '&') starts with.
NamedReferenceMatch MatchNamedReference(std::string_view text);

// Appends the character that the numeric reference `code` stands for, with
// the standard's replacements: U+FFFD for 0, surrogates and values beyond
// U+10FFFF, and the windows-1252 characters for 0x80-0x9F. `code` may be any
// value above 0x10FFFF to mean "too large".
void AppendNumericReference(uint32_t code, std::string& out);

}  // namespace html

#endif  // NEWSBRIEF_HTML_CHAR_REF_H_
