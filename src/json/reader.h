// Reading the JSON value at the start of a text, token by token, without
// building it.
//
// The value ends where its last token ends; whatever follows it is not read.
// A UTF-8 byte order mark before it is skipped. Texts are handed out only on
// request, decoded, with each byte that is not valid UTF-8 and each escape of
// half a surrogate pair read as U+FFFD; texts that are not asked for are only
// checked. Numbers are handed out as their digits. Nesting is limited only
// by the input's size: a value can be skipped whole at any depth.
//
// Input that holds no complete, well-formed value fails at the first byte
// from which no JSON text could go on, with a description in a stable
// wording:
//   "unexpected end of JSON input"
//   "invalid character '<' at byte 1 of the JSON input"
#ifndef NEWSBRIEF_JSON_READER_H_
#define NEWSBRIEF_JSON_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

enum class Token {
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kKey,  // a member's name; the member's value follows
  kText,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kEnd,     // the first value is complete
  kFailed,  // the input is not JSON; see Failure()
};

class Reader {
 public:
  explicit Reader(std::string_view input);

  // The next token of the first value.
  Token Next();
  // After kBeginObject or kBeginArray: reads on to the end of that value.
  // False when the input fails on the way.
  bool SkipRest();

  // The last kKey or kText, decoded. The view lasts until the next call.
  std::string_view Text();
  // The last kKey or kText, decoded onto the end of `out`.
  void AppendText(std::string& out) const;
  // The last kNumber as it was written.
  std::string_view Digits() const { return token_; }

  // Why the input is not JSON, after kFailed.
  const std::string& Failure() const { return failure_; }

 private:
  enum class Expect { kValue, kValueOrEnd, kKeyOrEnd, kKey, kColon, kCommaOrEnd };

  Token Value();
  Token Key();
  Token AfterValue(Token token);
  Token Close(Token token);
  bool ScanText();
  bool ScanNumber();
  bool ScanLiteral(std::string_view literal);
  void SkipWhiteSpace();
  Token FailAt(std::size_t at);
  Token FailAtEnd();

  std::string_view input_;
  std::size_t at_ = 0;
  Expect expect_ = Expect::kValue;
  std::vector<char> open_;  // '{' or '[' for each value being read
  bool done_ = false;
  bool failed_ = false;
  std::string_view token_;   // a text's bytes between the quotes; a number's digits
  bool plain_text_ = false;  // the text has no escapes and only ASCII bytes
  std::string decoded_;
  std::string failure_;
};

// The description of a JSON number for an error text, as a JSON writer
// would show its value ("7", "1.5", "100000.0"); nothing when it lies beyond
// the range of a double.
std::optional<std::string> DescribeNumber(std::string_view digits);

// Whether a JSON number is an integer that a signed 64-bit integer holds;
// nothing when it lies beyond the range of a double.
std::optional<bool> IsInt64(std::string_view digits);

// A JSON number as a count (of a chat reply's tokens, say): a whole value from 0 up to the range of
// a signed 64-bit integer, however it is written ("9", "9.0", "9e0");
// nothing for any other number.
std::optional<std::uint64_t> WholeCount(std::string_view digits);

inline constexpr char kNumberOutOfRange[] = "number out of range in the JSON input";

}  // namespace json

#endif  // NEWSBRIEF_JSON_READER_H_
