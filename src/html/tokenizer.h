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

// The tokenizer's states, one line each, in the standard's order: the line
// FAMILY(Name) gives Tokenizer::State::kName, the member function NameState()
// and its case in the dispatch. The family says where NameState() is: CORE
// states are in tokenizer.cpp (the data, text, tag, attribute and CDATA
// states, which most input passes through), SCRIPT, COMMENT and DOCTYPE
// states in tokenizer_script.cpp, tokenizer_comment.cpp and
// tokenizer_doctype.cpp. Each family is one run of the list.
#define NEWSBRIEF_HTML_TOKENIZER_STATES(CORE, SCRIPT, COMMENT, DOCTYPE) \
  CORE(Data)                                                            \
  CORE(Rcdata)                                                          \
  CORE(Rawtext)                                                         \
  CORE(ScriptData)                                                      \
  CORE(Plaintext)                                                       \
  CORE(TagOpen)                                                         \
  CORE(EndTagOpen)                                                      \
  CORE(TagName)                                                         \
  CORE(RcdataLessThanSign)                                              \
  CORE(RcdataEndTagOpen)                                                \
  CORE(RcdataEndTagName)                                                \
  CORE(RawtextLessThanSign)                                             \
  CORE(RawtextEndTagOpen)                                               \
  CORE(RawtextEndTagName)                                               \
  SCRIPT(ScriptDataLessThanSign)                                        \
  SCRIPT(ScriptDataEndTagOpen)                                          \
  SCRIPT(ScriptDataEndTagName)                                          \
  SCRIPT(ScriptDataEscapeStart)                                         \
  SCRIPT(ScriptDataEscapeStartDash)                                     \
  SCRIPT(ScriptDataEscaped)                                             \
  SCRIPT(ScriptDataEscapedDash)                                         \
  SCRIPT(ScriptDataEscapedDashDash)                                     \
  SCRIPT(ScriptDataEscapedLessThanSign)                                 \
  SCRIPT(ScriptDataEscapedEndTagOpen)                                   \
  SCRIPT(ScriptDataEscapedEndTagName)                                   \
  SCRIPT(ScriptDataDoubleEscapeStart)                                   \
  SCRIPT(ScriptDataDoubleEscaped)                                       \
  SCRIPT(ScriptDataDoubleEscapedDash)                                   \
  SCRIPT(ScriptDataDoubleEscapedDashDash)                               \
  SCRIPT(ScriptDataDoubleEscapedLessThanSign)                           \
  SCRIPT(ScriptDataDoubleEscapeEnd)                                     \
  CORE(BeforeAttributeName)                                             \
  CORE(AttributeName)                                                   \
  CORE(AfterAttributeName)                                              \
  CORE(BeforeAttributeValue)                                            \
  CORE(AttributeValueDoubleQuoted)                                      \
  CORE(AttributeValueSingleQuoted)                                      \
  CORE(AttributeValueUnquoted)                                          \
  CORE(AfterAttributeValueQuoted)                                       \
  CORE(SelfClosingStartTag)                                             \
  COMMENT(BogusComment)                                                 \
  COMMENT(MarkupDeclarationOpen)                                        \
  COMMENT(CommentStart)                                                 \
  COMMENT(CommentStartDash)                                             \
  COMMENT(Comment)                                                      \
  COMMENT(CommentLessThanSign)                                          \
  COMMENT(CommentLessThanSignBang)                                      \
  COMMENT(CommentLessThanSignBangDash)                                  \
  COMMENT(CommentLessThanSignBangDashDash)                              \
  COMMENT(CommentEndDash)                                               \
  COMMENT(CommentEnd)                                                   \
  COMMENT(CommentEndBang)                                               \
  DOCTYPE(Doctype)                                                      \
  DOCTYPE(BeforeDoctypeName)                                            \
  DOCTYPE(DoctypeName)                                                  \
  DOCTYPE(AfterDoctypeName)                                             \
  DOCTYPE(AfterDoctypePublicKeyword)                                    \
  DOCTYPE(BeforeDoctypePublicIdentifier)                                \
  DOCTYPE(DoctypePublicIdentifierDoubleQuoted)                          \
  DOCTYPE(DoctypePublicIdentifierSingleQuoted)                          \
  DOCTYPE(AfterDoctypePublicIdentifier)                                 \
  DOCTYPE(BetweenDoctypePublicAndSystemIdentifiers)                     \
  DOCTYPE(AfterDoctypeSystemKeyword)                                    \
  DOCTYPE(BeforeDoctypeSystemIdentifier)                                \
  DOCTYPE(DoctypeSystemIdentifierDoubleQuoted)                          \
  DOCTYPE(DoctypeSystemIdentifierSingleQuoted)                          \
  DOCTYPE(AfterDoctypeSystemIdentifier)                                 \
  DOCTYPE(BogusDoctype)                                                 \
  CORE(CdataSection)                                                    \
  CORE(CdataSectionBracket)                                             \
  CORE(CdataSectionEnd)

class Tokenizer {
 public:
  // The tokenizer's states, named and ordered as in the standard's
  // tokenization section. The tree builder switches to kRcdata, kRawtext,
  // kScriptData and kPlaintext, the conformance tests also start in the
  // others. The character reference states that follow kCdataSectionEnd in
  // the standard have no value here: they run to their end in one step from
  // the state that met the '&' (see CharacterReferenceState).
  enum class State : unsigned char {
#define NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM(name) k##name,
    NEWSBRIEF_HTML_TOKENIZER_STATES(
        NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM, NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM,
        NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM, NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM)
#undef NEWSBRIEF_HTML_TOKENIZER_STATE_ENUM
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
