// The HTML tokenizer: bytes in, tokens out.
//
// Input is taken as UTF-8 with no charset detection or conversion: bytes that
// are not valid UTF-8 pass through unchanged, and a leading byte-order mark is
// ordinary text. CR LF and lone CR become LF before tokenizing.
#ifndef NEWSBRIEF_HTML_TOKENIZER_H_
#define NEWSBRIEF_HTML_TOKENIZER_H_

#include <memory>
#include <string_view>

#include "html/token.h"

namespace html {

class Tokenizer {
 public:
  // The states that the tree builder (and the conformance tests) switch to.
  enum class State : unsigned char {
    kData,
    kRcdata,
    kRawtext,
    kScriptData,
    kPlaintext,
    kCdataSection
  };

  // Reads `input` in place: the bytes must outlive the tokenizer.
  explicit Tokenizer(std::string_view input);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next token. After kEndOfFile every call returns kEndOfFile again.
  const Token& Next();

  // Switches the state before the next token is read.
  void SetState(State state);

  // The name that makes an end tag "appropriate" in RCDATA, RAWTEXT and script
  // data (set by the tree builder with each start tag it switches on).
  void SetLastStartTag(std::string_view name);

  // Whether "<![CDATA[" opens a CDATA section: true when the adjusted current
  // node is not an element in the HTML namespace. Asked before each token.
  void SetCdataAllowed(bool allowed);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_TOKENIZER_H_
