// Reading successful answers.
#include "openai/reply_reader.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace openai {
namespace {

// Checks how ReadReply turns the body of a successful answer into choices and token counts, or
// into an error that says why it cannot. One table holds bodies that must be read, a second those
// that must fail with an exact description, and the tests after them cover usage and deep nesting.
// The line between the tables is whether a member is used: a wrong kind in the first choice's
// message fails the read, while the same in members nobody uses, or in the token counts, does not.
struct ReadCase {
  const char* name;
  std::string body;
  // Zero for a body that is read but brings no choices, such as null or an empty list.
  std::size_t choices;
  std::string first_text;  // the first choice's text, when there is one
};

class ReplyReaderTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReplyReaderTest, ReadsTheChoices) {
  base::Result<ChatCompletionReply> reply = ReadReply(GetParam().body);
  // Ends the test when the read failed, because the lines below reach into the reply. The error
  // text is printed to show which rule refused the body.
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  // Asserted, not expected: a shorter list than the row promises would make the access to element
  // 0 below invalid.
  ASSERT_EQ(reply->choices.size(), GetParam().choices);
  if (GetParam().choices > 0) {
    EXPECT_EQ(reply->choices[0].message.content, GetParam().first_text);
  }
}

const ReadCase kReadCases[] = {
    {"WholeCompletionObject",
     R"({"id":"chatcmpl-1","object":"chat.completion","created":1700000000,"model":"gpt-3.5-turbo",)"
     R"("choices":[{"index":0,"message":{"role":"assistant","content":"  摘要\n"},)"
     R"("finish_reason":"stop","logprobs":null}],)"
     R"("usage":{"prompt_tokens":9,"completion_tokens":12,"total_tokens":21},)"
     R"("system_fingerprint":"fp_1"})",
     1, "  摘要\n"},
    {"EscapesDecoded",
     R"({"choices":[{"message":{"content":"\u003cb\u003e\n\u4e2d\ud83d\ude00\""}}]})", 1,
     "<b>\n中\U0001F600\""},
    {"UnknownMembersOfAnyKindSkipped",
     R"({"future":{"deep":[1,{"x":null},[true]]},"choices":[{"message":{"content":"ok",)"
     R"("tool_calls":[{"id":3}],"refusal":null},"extra":-1.5e3}],"usage":{"details":{}}})",
     1, "ok"},
    {"WhatFollowsTheValueIsNotRead",
     R"({"choices":[{"message":{"content":"first"}}]} {"choices":[]} <html>)", 1, "first"},
    {"WhiteSpaceAroundTheValue", " \r\n\t{\"choices\":[{\"message\":{\"content\":\"x\"}}]}\n", 1,
     "x"},
    {"SeveralChoicesKeptInOrder",
     R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})", 2, "one"},
    {"ContentNull", R"({"choices":[{"message":{"role":"assistant","content":null}}]})", 1, ""},
    {"ContentAbsent", R"({"choices":[{"message":{"role":"assistant"}}]})", 1, ""},
    {"MessageAbsent", R"({"choices":[{"index":0,"finish_reason":"length"}]})", 1, ""},
    {"MessageNull", R"({"choices":[{"message":null}]})", 1, ""},
    {"ChoiceNull", R"({"choices":[null]})", 1, ""},
    {"ContentAsAListOfParts",
     R"({"choices":[{"message":{"content":[{"type":"text","text":"hi"},)"
     R"({"type":"image_url","image_url":{"url":"http://x/a.png","detail":"low"}}]}}]})",
     1, ""},
    {"NullMembersEverywhere",
     R"({"id":null,"created":null,"choices":[{"index":null,"message":{"role":null,"content":"a"}}],)"
     R"("usage":null})",
     1, "a"},
    {"InvalidUtf8InTheTextReadAsReplacement",
     "{\"choices\":[{\"message\":{\"content\":\"a\xff\xc3z\"}}]}", 1, "a\xef\xbf\xbd\xef\xbf\xbdz"},
    {"HalfASurrogatePairReadAsReplacement",
     R"({"choices":[{"message":{"content":"a\ud83d|\udc00|\ud83d\u0041|\ud83d"}}]})", 1,
     "a\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"
     "A|\xef\xbf\xbd"},
    {"EscapedBackslashBeforeULeftAlone", R"({"choices":[{"message":{"content":"\\ud83d\"\\"}}]})",
     1, "\\ud83d\"\\"},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF{\"choices\":[{\"message\":{\"content\":\"x\"}}]}", 1,
     "x"},
    {"NumbersOutOfRangeInUnknownMembersSkipped",
     R"({"future":1e999,"usage":{"details":{"x":-1e400}},"choices":[{"logprobs":{"p":1e999},)"
     R"("message":{"content":"ok","extra":[123456789012345678901234567890e999]}}]})",
     1, "ok"},
    {"TheLastOfTwinMembersCounts",
     R"({"id":5,"id":"x","choices":7,"choices":[{"message":{"content":"a"},)"
     R"("message":{"content":"b","content":"c"}}]})",
     1, "c"},
    {"ALaterNullTwinClearsTheText", R"({"choices":[{"message":{"content":"a"},"message":null}]})",
     1, ""},
    {"EscapedMemberNamesRead", R"({"choices":[{"message":{"content":"x"}}]})", 1, "x"},
    // Members nobody uses, of any kind: services send such replies.
    {"UnusedMembersOfOtherKinds",
     R"({"id":12345,"object":["chat"],"created":1700000000.25,"model":7,"system_fingerprint":{},)"
     R"("usage":{"prompt_tokens":9.0,"total_tokens":"21"},"choices":[{"index":1.5,)"
     R"("finish_reason":2,"logprobs":"none","message":{"role":1,"content":"brief"}}]})",
     1, "brief"},
    {"UnusedNumbersOutOfRange",
     R"({"created":1e999,"usage":{"prompt_tokens":-1e400},"choices":[{"index":1e999,)"
     R"("message":{"content":"ok"}}]})",
     1, "ok"},
    {"ContentPartsOfAnyForm",
     R"({"choices":[{"message":{"content":[{"type":5,"image_url":{"url":5}},null]}}]})", 1, ""},
    {"LaterChoicesOfAnyForm",
     R"({"choices":[{"message":{"content":"fine"}},{"message":{"content":false}},7,"x"]})", 4,
     "fine"},
    {"BodyNull", "null", 0, ""},
    {"NoChoicesMember", R"({"id":"x"})", 0, ""},
    {"ChoicesEmpty", R"({"choices":[]})", 0, ""},
    {"ChoicesNull", R"({"choices":null})", 0, ""},
};

// The row's name becomes the end of the test's name. It must be unique in its table and made of
// letters, digits or underscores, or googletest stops before it runs a test.
INSTANTIATE_TEST_SUITE_P(Bodies, ReplyReaderTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
  const char* name;
  std::string body;
  // The whole error text, so a change of wording in the reader has to be made here too.
  std::string description;
};

class ReplyReaderFailureTest : public testing::TestWithParam<FailCase> {};

TEST_P(ReplyReaderFailureTest, DescribesWhyTheBodyCannotBeRead) {
  base::Result<ChatCompletionReply> reply = ReadReply(GetParam().body);
  // Asserted first, since there is an error to look at only when the read failed.
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().text, GetParam().description);
}

// Byte positions count from 1 in the body as it came. In the row with two \xff bytes the x is byte
// 10; counted after each had become a replacement character of three bytes, it would be byte 14. A
// syntax error, or a used number out of range, is reported even when a member of the wrong kind
// stands before it, so the reader cannot give up at the first wrong kind. Errors of kind name the
// path to the value, with list positions from 0: in [{},1,"x"] the first bad part is content[1].
const FailCase kFailCases[] = {
    {"Empty", "", "unexpected end of JSON input"},
    {"OnlyWhiteSpace", " \r\n ", "unexpected end of JSON input"},
    {"CutShort", R"({"choices":[{"message":{"content":"ha)", "unexpected end of JSON input"},
    {"CutAfterHalfASurrogatePair", R"({"id":"\ud83d)", "unexpected end of JSON input"},
    {"CutInsideALiteral", R"({"choices":nu)", "unexpected end of JSON input"},
    {"Html", "<html><body>Bad gateway</body></html>",
     "invalid character '<' at byte 1 of the JSON input"},
    {"BadTokenInside", R"({"choices":[{"message" {}}]})",
     "invalid character '{' at byte 24 of the JSON input"},
    {"RawLineFeedInAText", "{\"id\":\"a\nb\"}",
     "invalid character '\\n' at byte 9 of the JSON input"},
    {"OffsetCountsTheOriginalBytes", "{\"a\":\"\xff\xff\"x}",
     "invalid character 'x' at byte 10 of the JSON input"},
    {"InvalidByteOutsideTexts", "\xff", "invalid character '\\xff' at byte 1 of the JSON input"},
    {"ReplacementCharacterAtTheStartShownWhole", "\xef\xbf\xbd",
     "invalid character '\xef\xbf\xbd' at byte 1 of the JSON input"},
    {"NonAsciiCharacterShownWhole", "中", "invalid character '中' at byte 1 of the JSON input"},
    {"NumberOutOfRange", R"({"choices":[{"message":{"content":1e999}}]})",
     "number out of range in the JSON input"},
    {"ArrayInsteadOfObject", R"([{"choices":[]}])",
     "cannot read the reply: the JSON value is an array, not an object"},
    {"TextInsteadOfObject", R"("ok")",
     "cannot read the reply: the JSON value is a text, not an object"},
    {"ChoicesNotAnArray", R"({"choices":{"0":{}}})",
     "cannot read the reply: choices is an object, not an array"},
    {"ChoiceNotAnObject", R"({"choices":["hello"]})",
     "cannot read the reply: choices[0] is a text, not an object"},
    {"MessageNotAnObject", R"({"choices":[{"message":"hello"}]})",
     "cannot read the reply: choices[0].message is a text, not an object"},
    {"ContentANumber", R"({"choices":[{"message":{"content":7}}]})",
     "cannot read the reply: choices[0].message.content is the number 7, not text or a list of "
     "content parts"},
    {"ContentAListOfOtherThings", R"({"choices":[{"message":{"content":["hi"]}}]})",
     "cannot read the reply: choices[0].message.content[0] is a text, not a content part object"},
    {"ASyntaxErrorAfterAWrongKind", R"({"choices":5,"choices":[] x})",
     "invalid character 'x' at byte 27 of the JSON input"},
    {"AUsedNumberOutOfRangeAfterAWrongKind",
     R"({"choices":7,"choices":[{"message":{"content":1e999}}]})",
     "number out of range in the JSON input"},
    {"TheLastOfTwinChoicesCounts", R"({"choices":[{"message":{"content":"a"}}],"choices":{}})",
     "cannot read the reply: choices is an object, not an array"},
    {"FirstPartInError", R"({"choices":[{"message":{"content":[{},1,"x"]}}]})",
     "cannot read the reply: choices[0].message.content[1] is the number 1, not a content part "
     "object"},
};

INSTANTIATE_TEST_SUITE_P(Bodies, ReplyReaderFailureTest, testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The token counts are read when they are whole numbers from 0 up, however
// written; anything else is left out, and never fails the read.
TEST(ReplyReaderUsageTest, ReadsWholeTokenCountsAndLeavesOutTheRest) {
  using Count = std::optional<std::uint64_t>;
  struct Case {
    std::string usage;  // the value of "usage"
    // Without a value when the count is missing or not usable, which is different from a count of
    // 0.
    Count prompt, completion;
  };
  // The value decides, not the spelling: 9.0 is 9, 1.2e1 is 12 and -0 is 0, while 1.5 is no count.
  // The largest count taken is 2^63 - 1, or 9223372036854775807; one more is left out, also when
  // written as 92233720368547758.08e2. The two counts are judged apart, so a bad one does not take
  // the good one with it. Of twins the last decides even when it is unusable: 1 followed by "x"
  // leaves no count. A usage that is not an object leaves both out.
  const Case cases[] = {
      {R"({"prompt_tokens":9,"completion_tokens":12,"total_tokens":21})", 9, 12},
      {R"({"prompt_tokens":9.0,"completion_tokens":1.2e1})", 9, 12},
      {R"({"prompt_tokens":-0,"completion_tokens":0.0})", 0, 0},
      {R"({"prompt_tokens":9223372036854775807,"completion_tokens":9223372036854775808})",
       9223372036854775807u, std::nullopt},
      {R"({"prompt_tokens":"9","completion_tokens":-1})", std::nullopt, std::nullopt},
      // 2^63 and beyond, or below zero, in any spelling: no count.
      {R"({"prompt_tokens":18446744073709551616,"completion_tokens":1e19})", std::nullopt,
       std::nullopt},
      {R"({"prompt_tokens":9223372036854775808.0,"completion_tokens":92233720368547758.08e2})",
       std::nullopt, std::nullopt},
      {R"({"prompt_tokens":-9223372036854775809,"completion_tokens":-1e2})", std::nullopt,
       std::nullopt},
      {R"({"prompt_tokens":-1.5,"completion_tokens":-0.5})", std::nullopt, std::nullopt},
      {R"({"prompt_tokens":1.5,"completion_tokens":1e999})", std::nullopt, std::nullopt},
      {R"({"prompt_tokens":null,"completion_tokens":[3]})", std::nullopt, std::nullopt},
      {R"({"prompt_tokens":{"n":3},"completion_tokens":true})", std::nullopt, std::nullopt},
      {R"({"completion_tokens":4})", std::nullopt, 4},
      {R"({"prompt_tokens":1,"prompt_tokens":"x","completion_tokens":"x","completion_tokens":2})",
       std::nullopt, 2},
      {R"([9,12])", std::nullopt, std::nullopt},
      {R"(21)", std::nullopt, std::nullopt},
      {R"(null)", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The cases share one test, so a failure needs the usage text to tell which of them it was.
    SCOPED_TRACE(c.usage);
    // The usage stands before the choices, so the reader has to get past each odd value and still
    // find the text behind it.
    base::Result<ChatCompletionReply> reply =
        ReadReply(R"({"usage":)" + c.usage + R"(,"choices":[{"message":{"content":"b"}}]})");
    ASSERT_TRUE(reply.ok()) << reply.error().text;
    EXPECT_EQ(reply->usage.prompt_tokens, c.prompt);
    EXPECT_EQ(reply->usage.completion_tokens, c.completion);
    // A usage that gives no counts must not cost the reply its text.
    EXPECT_EQ(reply->choices.at(0).message.content, "b");
  }
  // Of twin usage members the last counts, whole.
  base::Result<ChatCompletionReply> twins =
      ReadReply(R"({"usage":{"prompt_tokens":1},"usage":{"completion_tokens":2}})");
  ASSERT_TRUE(twins.ok());
  // The 1 of the first usage is gone: the later object replaces the earlier one and is not merged
  // with it member by member.
  EXPECT_EQ(twins->usage.prompt_tokens, std::nullopt);
  EXPECT_EQ(twins->usage.completion_tokens, Count(2));
}

TEST(ReplyReaderDepthTest, ADeeplyNestedUnknownMemberIsSkipped) {
  // One call per level would need 100,000 nested calls, more than a usual stack is sure to hold.
  // The brackets are balanced and the choices come after them, so the text is found only if the
  // skip ends at exactly the right bracket.
  const std::size_t depth = 100000;
  std::string body = R"({"future":)" + std::string(depth, '[') + std::string(depth, ']') +
                     R"(,"choices":[{"message":{"content":"ok"}}]})";
  base::Result<ChatCompletionReply> reply = ReadReply(body);
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  EXPECT_EQ(reply->choices.at(0).message.content, "ok");
}

}  // namespace
}  // namespace openai
