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
  // The tokenizer's states, named and ordered as in the standard's
  // tokenization section. The tree builder switches to kRcdata, kRawtext,
  // kScriptData and kPlaintext, the conformance tests also start in the
  // others. The character reference states that follow kCdataSectionEnd in
  // the standard have no value here: they run to their end in one step from
  // the state that met the '&' (see CharacterReferenceState).
  enum class State : unsigned char {
    kData,
    kRcdata,
    kRawtext,
    kScriptData,
    kPlaintext,
    kTagOpen,
    kEndTagOpen,
    kTagName,
    kRcdataLessThanSign,
    kRcdataEndTagOpen,
    kRcdataEndTagName,
    kRawtextLessThanSign,
    kRawtextEndTagOpen,
    kRawtextEndTagName,
    kScriptDataLessThanSign,
    kScriptDataEndTagOpen,
    kScriptDataEndTagName,
    kScriptDataEscapeStart,
    kScriptDataEscapeStartDash,
    kScriptDataEscaped,
    kScriptDataEscapedDash,
    kScriptDataEscapedDashDash,
    kScriptDataEscapedLessThanSign,
    kScriptDataEscapedEndTagOpen,
    kScriptDataEscapedEndTagName,
    kScriptDataDoubleEscapeStart,
    kScriptDataDoubleEscaped,
    kScriptDataDoubleEscapedDash,
    kScriptDataDoubleEscapedDashDash,
    kScriptDataDoubleEscapedLessThanSign,
    kScriptDataDoubleEscapeEnd,
    kBeforeAttributeName,
    kAttributeName,
    kAfterAttributeName,
    kBeforeAttributeValue,
    kAttributeValueDoubleQuoted,
    kAttributeValueSingleQuoted,
    kAttributeValueUnquoted,
    kAfterAttributeValueQuoted,
    kSelfClosingStartTag,
    kBogusComment,
    kMarkupDeclarationOpen,
    kCommentStart,
    kCommentStartDash,
    kComment,
    kCommentLessThanSign,
    kCommentLessThanSignBang,
    kCommentLessThanSignBangDash,
    kCommentLessThanSignBangDashDash,
    kCommentEndDash,
    kCommentEnd,
    kCommentEndBang,
    kDoctype,
    kBeforeDoctypeName,
    kDoctypeName,
    kAfterDoctypeName,
    kAfterDoctypePublicKeyword,
    kBeforeDoctypePublicIdentifier,
    kDoctypePublicIdentifierDoubleQuoted,
    kDoctypePublicIdentifierSingleQuoted,
    kAfterDoctypePublicIdentifier,
    kBetweenDoctypePublicAndSystemIdentifiers,
    kAfterDoctypeSystemKeyword,
    kBeforeDoctypeSystemIdentifier,
    kDoctypeSystemIdentifierDoubleQuoted,
    kDoctypeSystemIdentifierSingleQuoted,
    kAfterDoctypeSystemIdentifier,
    kBogusDoctype,
    kCdataSection,
    kCdataSectionBracket,
    kCdataSectionEnd,
  };

  // Reads `input` in place: the bytes must outlive the tokenizer.
  explicit Tokenizer(std::string_view input);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next token. After kEndOfFile every call returns kEndOfFile again.
  const Token& Next();

  // Switches the state before the next token is read. Meant for the text
  // states and kData: a state inside a tag, comment or DOCTYPE assumes the
  // token that it continues has been started.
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
