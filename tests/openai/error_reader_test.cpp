// Reading failure answers.
#include "openai/error_reader.h"

#include <string>

#include <gtest/gtest.h>

namespace openai {
namespace {

// Checks what ReadErrorMessage makes of the body of a failed answer. The table rows go through one
// comparison, and the tests after it look closer at the excerpt. A body that does not parse gives
// a description of the parse failure, an error without a usable message gives an empty string, and
// a body without an error object gives a piece of itself.
struct ErrorCase {
  const char* name;
  std::string body;
  // Compared whole. Empty means that the body parsed and has an error, but no message that can be
  // shown.
  std::string message;
};

class ErrorReaderTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReaderTest, TellsWhatTheServiceSaid) {
  EXPECT_EQ(ReadErrorMessage(GetParam().body), GetParam().message);
}

// A message is text, or a list of nothing but texts, joined with a comma and a space; one number
// in the list empties the result. Of members that appear twice the last counts, so a later null
// error hides an earlier object. The excerpt comes from the raw body and runs on past the end of
// the JSON value, as the bytes after null show. A run of white space becomes one space, and at the
// end it is dropped.
const ErrorCase kErrorCases[] = {
    {"MessageText",
     R"({"error":{"message":"Rate limit reached","type":"requests","param":null,"code":"rate_limit"}})",
     "Rate limit reached"},
    {"MessageWithLineFeedKept", R"({"error":{"message":"line one\nline two"}})",
     "line one\nline two"},
    {"MessageList", R"({"error":{"message":["first problem","second problem"]}})",
     "first problem, second problem"},
    {"MessageEmptyList", R"({"error":{"message":[]}})", ""},
    {"MessageListWithANonText", R"({"error":{"message":["a",1]}})", ""},
    {"MembersAfterTheMessageOfAnyKind",
     R"({"error":{"message":"m","type":7,"param":{},"code":[1],"innererror":"x"}})", "m"},
    {"MessageNumber", R"({"error":{"message":12}})", ""},
    {"MessageNull", R"({"error":{"message":null,"code":"x"}})", ""},
    {"MessageMissing", R"({"error":{"code":"x"}})", ""},
    {"ErrorNotAnObject", R"({"error":"boom"})", ""},
    {"NumbersOutOfRangeThatAreNotShownSkipped",
     R"({"error":{"message":["a","b"],"code":1e999},"extra":-1e999})", "a, b"},
    {"TheLastErrorCounts", R"({"error":{"message":"a"},"error":{"message":"b","message":"c"}})",
     "c"},
    {"ALaterNullErrorMeansNone", R"({"error":{"message":"a"},"error":null})",
     R"(no error object in the reply: {"error":{"message":"a"},"error":null})"},
    {"NumberOutOfRangeShown", "1e999", "number out of range in the JSON input"},
    {"WhatFollowsTheValueIsNotRead", R"({"error":{"message":"m"}}<html>)", "m"},
    {"Empty", "", "unexpected end of JSON input"},
    {"Html", "<html><body><h1>502 Bad Gateway</h1></body></html>",
     "invalid character '<' at byte 1 of the JSON input"},
    {"CutShort", R"({"error":{"message":"Rate)", "unexpected end of JSON input"},
    {"Array", R"([{"error":{"message":"m"}}])",
     "cannot read the error reply: the JSON value is an array, not an object"},
    {"Number", "503",
     "cannot read the error reply: the JSON value is the number 503, not an object"},
    {"Null", "null", "no error object in the reply: null"},
    {"NoErrorMember", R"({"detail":"Not Found"})",
     R"(no error object in the reply: {"detail":"Not Found"})"},
    {"ErrorNull", R"({"error":null})", R"(no error object in the reply: {"error":null})"},
    {"ExcerptKeepsTheOrderAndGoesOnOneLine", "{\n  \"object\": \"error\",\r\n\t\"code\": 404\n}\n",
     R"(no error object in the reply: { "object": "error", "code": 404 })"},
    {"ExcerptEscapesControlBytesAndInvalidUtf8", "null \x07\xff",
     "no error object in the reply: null \\u0007\xef\xbf\xbd"},
};

INSTANTIATE_TEST_SUITE_P(Bodies, ErrorReaderTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorReaderExcerptTest, CutsALongValueOnACharacterBoundary) {
  // 12 bytes before the first Chinese character put the cut inside one.
  std::string detail = "a";
  for (int i = 0; i < 100; ++i) detail += "中";
  std::string message = ReadErrorMessage(R"({"detail":")" + detail + R"("})");

  const std::string prefix = "no error object in the reply: ";
  // Must hold before the next line, since substr throws when the message is shorter than the
  // prefix.
  ASSERT_EQ(message.substr(0, prefix.size()), prefix);
  std::string excerpt = message.substr(prefix.size());
  // The opening of 11 bytes, the "a" and 62 characters of three bytes make 198 bytes. The 63rd
  // character would end at byte 201 and is dropped whole before the dots.
  EXPECT_EQ(excerpt, R"({"detail":")" + detail.substr(0, 1 + 62 * 3) + "...");
  EXPECT_LE(excerpt.size(), kErrorExcerptBytes + 3);
}

// Bodies found by fuzzing: the escape shown for a control byte ends in a
// character of the key ("\u007f" in f, "\u0000" in 0) that, with the seven
// bytes of the key echoed after it, showed eight bytes of the key.
TEST(ErrorReaderExcerptTest, NoPieceOfTheKeyIsSpelledWithAnEscape) {
  const std::string key = "sk-Xq7Lm2Pz9Rt4Vb8Nc1Kd6Wf3Hj5Gs0Ya2Ue7Io9Ow4Ep1Qr6";
  // The second body holds zero bytes, so its length of 44 is given; without it the string would
  // end at the first of them. Literals are split where a digit follows \x7f, because a hex escape
  // takes in every hex digit after it.
  const std::string bodies[] = {
      std::string("{\"detail\":\"In@\x7f\x7f\x7f\x7f\x7f\x7f"
                  "0\x7f\x7f\x7f\x7f"
                  "3Hj5Gs0asz8RPz8V\"}"),
      std::string("{}s30Y,\0Ya2Ue7I\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\0\0\0\0"
                  "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f{\n\x7f",
                  44),
      std::string("{\"detail\":\"In@\x7f\x7f\x7f\x7f"
                  "3Hj5Gs0asz8RPz8V\"}"),
  };
  for (const std::string& body : bodies) {
    const std::string message = ReadErrorMessage(body, key);
    ASSERT_TRUE(message.starts_with("no error object in the reply: ")) << message;
    // Slides a window of eight bytes over the key, one byte at a time. Adding to the position, not
    // subtracting from the size, keeps the unsigned arithmetic from wrapping.
    for (std::size_t at = 0; at + 8 <= key.size(); ++at) {
      EXPECT_EQ(message.find(key.substr(at, 8)), std::string::npos) << message;
    }
  }
}

// A hostile service can nest values far deeper than a recursive walk could go.
TEST(ErrorReaderExcerptTest, ADeeplyNestedBodyIsShownWithoutWalkingIt) {
  const std::size_t depth = 100000;
  std::string body = R"({"detail":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  std::string message = ReadErrorMessage(body);
  EXPECT_TRUE(message.starts_with(R"(no error object in the reply: {"detail":[[[)")) << message;
  EXPECT_TRUE(message.ends_with("[..."));
}

}  // namespace
}  // namespace openai
