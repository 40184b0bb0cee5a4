// What the pass learns from one chat exchange: the brief, or a failure that
// says whom it is about and whether sending the request again is safe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorbel.h"

namespace {

// Builds an exchange in which a response arrived. With `whole` false the error is set beside the
// response, so a cut reply carries its status and partial body as well as the failure.
net::Exchange Answer(int status, std::string body, bool whole = true) {
  net::Exchange exchange;
  exchange.response = net::Response{
      status, {{"Content-Type", "application/json"}}, body, "http://chat.test/v1/chat/completions"};
  if (!whole) exchange.error = base::Error{"unexpected EOF"};
  exchange.answer_started = true;
  return exchange;
}

// Leaves `response` unset, so `started` is all that separates a request that met silence from one
// whose answer broke off in its head.
net::Exchange NoAnswer(bool started) {
  net::Exchange exchange;
  exchange.error =
      base::Error{"Post \"http://chat.test/v1/chat/completions\": connection reset by peer"};
  exchange.answer_started = started;
  return exchange;
}

TEST(BriefReplyTest, FailuresSayWhomTheyAreAboutAndWhetherToSendAgain) {
  ChatSettings settings;
  settings.baseUrl = "http://chat.test/v1";
  configureQuorbel(settings);
  const std::string reply = R"({"choices":[{"message":{"role":"assistant","content":"概要"}}]})";
  struct Case {
    const char* name;
    net::Exchange exchange;
    std::string text;
    bool failed, pending, mayPass;
  };
  // Retrying needs more than a pending record: a cut answer is pending yet must not be sent again.
  // The cut body is the first 20 bytes, `{"choices":[{"messag`, and its status 200 does not make
  // it a success.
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
      {"no answer began: may pass", NoAnswer(false), "", true, true, true},
      // Some of the answer came: the service may have acted on the request.
      {"the answer's head was cut", NoAnswer(true), "", true, true, false},
      {"the reply's body was cut", Answer(200, reply.substr(0, 20), false), "", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Brief brief = quorbelReply(c.exchange);
    EXPECT_EQ(brief.text, c.text);
    // Fatal on a mismatch, because the check of `may_pass` below reads through `failure`, which is
    // empty for the two cases that succeed.
    ASSERT_EQ(brief.failure.has_value(), c.failed);
    EXPECT_EQ(brief.pending(), c.pending);
    if (c.failed) {
      EXPECT_EQ(brief.failure->may_pass, c.mayPass);
    }
  }
}

}  // namespace
