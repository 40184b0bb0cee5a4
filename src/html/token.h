// Tokens, as the tokenizer hands them to the tree builder.
//
// Views in a token point into the tokenizer's own buffers and stay valid only
// until the next call of Tokenizer::Next(); the tree builder copies what it
// keeps.
#ifndef NEWSBRIEF_HTML_TOKEN_H_
#define NEWSBRIEF_HTML_TOKEN_H_

#include <string_view>
#include <vector>

namespace html {

enum class TokenType : unsigned char {
  kDoctype,
  kStartTag,
  kEndTag,
  kComment,
  kCharacters,  // a run of characters, UTF-8 bytes as they came (NUL kept
                // or replaced by U+FFFD as the tokenizer state decides)
  kEndOfFile,
};

struct Attribute {
  std::string_view name;  // lower-cased ASCII
  std::string_view value;
};

struct Token {
  TokenType type = TokenType::kEndOfFile;

  // kStartTag, kEndTag: the lower-cased name, attributes in source order
  // (duplicates already dropped), and the self-closing flag.
  std::string_view name;
  std::vector<Attribute> attributes;
  bool self_closing = false;

  // kCharacters, kComment: the text.
  std::string_view data;

  // kDoctype: the name in `name`; identifiers may be missing.
  bool has_public_id = false;
  bool has_system_id = false;
  std::string_view public_id;
  std::string_view system_id;
  bool force_quirks = false;
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_TOKEN_H_
