// What the pass learns from one chat exchange: the brief, or a failure that
// says whom it is about and whether sending the request again is safe.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brief/quorbel.h"

namespace {

net::Exchange Answer(int status, std::string body, bool whole = true) {
  net::Exchange exchange;
  exchange.response = net::Response{
      status, {{"Content-Type", "application/json"}}, body, "http://chat.test/v1/chat/completions"};
  if (!whole) exchange.error = base::Error{"unexpected EOF"};
  exchange.answer_started = true;
  return exchange;
}

net::Exchange NoAnswer(bool started) {
  net::Exchange exchange;
  exchange.error =
      base::Error{"Post \"http://chat.test/v1/chat/completions\": connection reset by peer"};
  exchange.answer_started = started;
  return exchange;
}

TEST(BriefReplyTest, FailuresSayWhomTheyAreAboutAndWhetherToSendAgain) {
  ChatSettings settings;
  settings.base_url = "http://chat.test/v1";
  const BriefGenerator generator(settings);
  const std::string reply = R"({"choices":[{"message":{"role":"assistant","content":"概要"}}]})";
  struct Case {
    const char* name;
    net::Exchange exchange;
    std::string text;
    bool failed, pending, worth_retrying;
  };
  const std::vector<Case> cases = {
      {"a brief", Answer(200, reply), "概要", false, false, false},
      {"content null: no brief, no failure",
       Answer(200, R"({"choices":[{"message":{"role":"assistant","content":null}}]})"), "", false,
       false, false},
      {"no choices: about the request", Answer(200, R"({"choices":[]})"), "", true, false, false},
      {"503: the service's, may pass", Answer(503, R"({"error":{"message":"busy"}})"), "", true,
       true, true},
      {"400: the request's", Answer(400, R"({"error":{"message":"too long"}})"), "", true, false,
       false},
      {"a used part of the wrong shape: the service's",
       Answer(200, R"({"choices":[{"message":{"content":7}}]})"), "", true, true, false},
      {"no answer began: may pass", NoAnswer(false), "", true, true, true},
      // Some of the answer came: the service may have acted on the request.
      {"the answer's head was cut", NoAnswer(true), "", true, true, false},
      {"the reply's body was cut", Answer(200, reply.substr(0, 20), false), "", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BriefOutcome brief = generator.Reply(c.exchange);
    EXPECT_EQ(brief.text, c.text);
    ASSERT_EQ(brief.failure.has_value(), c.failed);
    EXPECT_EQ(brief.failure && LeavesRecordPending(*brief.failure), c.pending);
    if (c.failed) {
      EXPECT_EQ(brief.failure->worth_retrying, c.worth_retrying);
    }
  }
}

TEST(BriefReplyTest, CarriesTheTokenCountsTheReplyReported) {
  const BriefGenerator generator{ChatSettings{}};
  struct Case {
    const char* name;
    std::string body;
    uint64_t prompt, completion;
    bool reported;
    bool prompt_reported = false, completion_reported = false;
  };
  const std::string choices = R"("choices":[{"message":{"content":"b"}}])";
  const Case cases[] = {
      {"both", R"({"usage":{"prompt_tokens":90,"completion_tokens":12},)" + choices + "}", 90, 12,
       true, true, true},
      {"one", R"({"usage":{"completion_tokens":12.0},)" + choices + "}", 0, 12, true, false, true},
      {"none", "{" + choices + "}", 0, 0, false},
      {"no count", R"({"usage":{"prompt_tokens":"90"},)" + choices + "}", 0, 0, false},
      {"a count past the range",
       R"({"usage":{"prompt_tokens":9223372036854775808,"completion_tokens":-3},)" + choices + "}",
       0, 0, false},
      {"a reply without choices", R"({"usage":{"prompt_tokens":5},"choices":[]})", 5, 0, true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BriefOutcome brief = generator.Reply(Answer(200, c.body));
    EXPECT_EQ(brief.tokens.prompt_tokens.value_or(0), c.prompt);
    EXPECT_EQ(brief.tokens.completion_tokens.value_or(0), c.completion);
    EXPECT_EQ(brief.tokens.reported(), c.reported);
    EXPECT_EQ(brief.tokens.prompt_tokens.has_value(), c.prompt_reported);
    EXPECT_EQ(brief.tokens.completion_tokens.has_value(), c.completion_reported);
  }
  EXPECT_FALSE(generator.Reply(Answer(503, R"({"error":{"message":"busy"}})")).tokens.reported());

  // Sums stop at the largest count rather than wrap.
  openai::TokenUsage sum{UINT64_MAX - 1, std::nullopt};
  sum += openai::TokenUsage{5, std::nullopt};
  EXPECT_EQ(sum.prompt_tokens, UINT64_MAX);
  EXPECT_TRUE(sum.reported());
  // A kind that no reply reported stays unreported (unknown, not 0); one
  // that some reply reported stays reported.
  EXPECT_EQ(sum.completion_tokens, std::nullopt);
  sum += openai::TokenUsage{};
  EXPECT_EQ(sum.completion_tokens, std::nullopt);
  sum += openai::TokenUsage{std::nullopt, 8};
  sum += openai::TokenUsage{std::nullopt, 7};
  EXPECT_EQ(sum.prompt_tokens, UINT64_MAX);
  EXPECT_EQ(sum.completion_tokens, 15u);
  openai::TokenUsage none;
  none += openai::TokenUsage{};
  EXPECT_FALSE(none.reported());
}

// The body a request sends, read as the client reads it.
std::string BodyOf(const net::Request& request) {
  if (!request.body_source) return request.body.value_or("");
  std::unique_ptr<net::BodyReader> reader = request.body_source->Open();
  std::string body;
  char piece[1000];
  while (size_t n = reader->Read(piece, sizeof piece)) body.append(piece, n);
  EXPECT_EQ(body.size(), request.body_source->size());
  return body;
}

TEST(BriefRequestTest, TheBoundCutsTheArticleAndKeepsTheInstructionWhole) {
  ChatSettings settings;
  settings.max_input_bytes = 1000;
  const std::string article = std::string(900, 'a') + "\n" + std::string(2000, 'b');
  const std::string body = BodyOf(BriefGenerator(settings).Request(article));
  // The line ends at byte 900, in the last fifth of the bound.
  const std::string instruction =
      "\\r\\n\xe9\x80\x9a";  // \r\n then the instruction's first character
  EXPECT_NE(body.find(std::string(900, 'a') + instruction), std::string::npos) << body;
  EXPECT_EQ(body.find("bbbb"), std::string::npos);

  EXPECT_NE(BodyOf(BriefGenerator(ChatSettings{}).Request(article))
                .find(std::string(2000, 'b') + instruction),
            std::string::npos);
}

}  // namespace
