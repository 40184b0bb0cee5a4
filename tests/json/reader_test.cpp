#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/walk.h"

namespace json {
namespace {

// The tokens of the first value, one letter each, and the texts and digits
// it hands out; the failure text when the input fails.
std::string Trace(std::string_view input) {
  Reader in(input);
  std::string out;
  for (;;) {
    switch (in.Next()) {
      case Token::kBeginObject:
        out += '{';
        break;
      case Token::kEndObject:
        out += '}';
        break;
      case Token::kBeginArray:
        out += '[';
        break;
      case Token::kEndArray:
        out += ']';
        break;
      case Token::kKey:
        out += "k(" + std::string(in.Text()) + ")";
        break;
      case Token::kText:
        out += "t(" + std::string(in.Text()) + ")";
        break;
      case Token::kNumber:
        out += "n(" + std::string(in.Digits()) + ")";
        break;
      case Token::kTrue:
        out += 'T';
        break;
      case Token::kFalse:
        out += 'F';
        break;
      case Token::kNull:
        out += 'N';
        break;
      case Token::kEnd:
        return out;
      case Token::kFailed:
        return out + "!" + in.Failure();
    }
  }
}

TEST(ReaderTest, ReadsTheFirstValueTokenByToken) {
  struct Case {
    std::string_view input, trace;
  } cases[] = {
      {R"({"a":[1,-2.5e3,true,false,null],"b":{}})", "{k(a)[n(1)n(-2.5e3)TFN]k(b){}}"},
      {"\xEF\xBB\xBF \"x\"", "t(x)"},     // a byte order mark is skipped
      {"[1] trailing <html>", "[n(1)]"},  // what follows the value is not read
      {R"("\u00e9\ud83d\ude00")", "t(\xC3\xA9\xF0\x9F\x98\x80)"},
      {R"("\ud83d!")", "t(\xEF\xBF\xBD!)"},  // half a surrogate pair
      {"\"\xFF\"", "t(\xEF\xBF\xBD)"},       // a byte that is not UTF-8
      {"", "!unexpected end of JSON input"},
      {"[1,", "[n(1)!unexpected end of JSON input"},
      {"<html>", "!invalid character '<' at byte 1 of the JSON input"},
      {"[1,]", "[n(1)!invalid character ']' at byte 4 of the JSON input"},
      {"{\"a\" 1}", "{k(a)!invalid character '1' at byte 6 of the JSON input"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace(c.input), c.trace) << c.input;
}

TEST(ReaderTest, SkipsAValueWholeAtAnyDepth) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Reader in(deep);
  ASSERT_EQ(in.Next(), Token::kBeginArray);
  EXPECT_TRUE(in.SkipRest());
  EXPECT_EQ(in.Next(), Token::kEnd);
}

TEST(ReaderTest, WalksTheMembersItKnows) {
  Reader in(R"({"x":{"deep":[1]},"n":7,"x":"last"})");
  ASSERT_EQ(in.Next(), Token::kBeginObject);
  std::string seen;
  EXPECT_TRUE(ForEachMember(in, {"n", "x"}, [&](int member, Token value) {
    seen += std::to_string(member);
    return SkipValue(in, value);
  }));
  EXPECT_EQ(seen, "101");
  EXPECT_EQ(in.Next(), Token::kEnd);
}

TEST(ReaderTest, ReadsWholeCounts) {
  struct Case {
    std::string_view digits;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"9", 9},
      {"9.0", 9},
      {"9e0", 9},
      {"90e-1", 9},
      {"0", 0},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"9223372036854775807", 9223372036854775807ULL},
      {"1e300", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeCount(c.digits), c.count) << c.digits;
}

}  // namespace
}  // namespace json
