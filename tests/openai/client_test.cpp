// The chat client against a real local HTTP server: whom each failure is
// about, whether it may pass, and the wait the service asks for.
#include "openai/client.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/http_server.h"

namespace openai {
namespace {

using std::chrono::milliseconds;
using testsupport::HttpField;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;

const std::string kKey = "sk-Xq7Lm2Pz9Rt4Vb8Nc1Kd6Wf3Hj5Gs0Ya2Ue7Io9Ow4Ep1Qr6";

// Sun, 06 Nov 1994 08:49:37 GMT, the clock the client is given.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(1994) / 11 / 6) + std::chrono::hours(8) +
    std::chrono::minutes(49) + std::chrono::seconds(37);

HttpReply Answer(int status, std::string body, std::vector<HttpField> fields = {}) {
  HttpReply reply;
  reply.status = status;
  reply.headers = std::move(fields);
  reply.headers.push_back({"Content-Type", "application/json"});
  reply.body = std::move(body);
  return reply;
}

const ChatCompletionRequest kRequest{"gpt-3.5-turbo", {ChatMessage{kRoleUser, "text"}}};

struct FailureCase {
  const char* name;
  HttpReply reply;
  FailureKind kind;
  bool worth_retrying;
  std::optional<milliseconds> retry_after;
};

class ClientFailureTest : public testing::Test {
 protected:
  ClientFailureTest() : server_([this](const HttpRequest&) { return reply_; }) {}

  ChatResult Ask(std::string base_url = "", milliseconds timeout = std::chrono::seconds(10)) {
    if (base_url.empty()) base_url = server_.Url("/v1");
    const Client client(ClientConfig{kKey, base_url, timeout}, [] { return kNow; });
    return client.CreateChatCompletion(kRequest);
  }

  HttpReply reply_;
  HttpServer server_;
};

TEST_F(ClientFailureTest, SaysWhomAFailureIsAboutAndWhetherItMayPass) {
  const std::string error = R"({"error":{"message":"m"}})";
  const std::string completion = R"({"choices":[{"message":{"content":"brief"}}]})";
  const FailureCase cases[] = {
      {"400 too long for the model", Answer(400, error), FailureKind::kRequest, false, {}},
      {"413", Answer(413, error), FailureKind::kRequest, false, {}},
      {"422", Answer(422, error), FailureKind::kRequest, false, {}},
      {"401 bad key", Answer(401, error), FailureKind::kService, false, {}},
      {"403", Answer(403, error), FailureKind::kService, false, {}},
      {"404 unknown model", Answer(404, error), FailureKind::kService, false, {}},
      {"408", Answer(408, error), FailureKind::kService, true, {}},
      {"409", Answer(409, error), FailureKind::kService, true, {}},
      {"429", Answer(429, error), FailureKind::kService, true, {}},
      {"500", Answer(500, error), FailureKind::kService, true, {}},
      {"501", Answer(501, error), FailureKind::kService, false, {}},
      {"502 HTML page",
       HttpReply::Text(502, "<h1>Bad Gateway</h1>"),
       FailureKind::kService,
       true,
       {}},
      {"503", Answer(503, error), FailureKind::kService, true, {}},
      {"504", Answer(504, error), FailureKind::kService, true, {}},
      {"505", Answer(505, error), FailureKind::kService, false, {}},
      {"599", Answer(599, error), FailureKind::kService, false, {}},
      {"200 HTML page",
       HttpReply::Text(200, "<!DOCTYPE html><p>maintenance</p>"),
       FailureKind::kService,
       false,
       {}},
      {"200 empty", Answer(200, ""), FailureKind::kService, false, {}},
      {"200 JSON cut short",
       Answer(200, R"({"choices":[{"message":{"content":"bri)"),
       FailureKind::kService,
       false,
       {}},
      {"200 an array", Answer(200, "[" + completion + "]"), FailureKind::kService, false, {}},
      {"200 a number", Answer(200, "200"), FailureKind::kService, false, {}},
      // A reply whose used part has the wrong shape is the service's fault.
      {"200 a member of the wrong kind",
       Answer(200, R"({"choices":{"message":"hi"}})"),
       FailureKind::kService,
       false,
       {}},
      {"200 content a number",
       Answer(200, R"({"choices":[{"message":{"content":7}}]})"),
       FailureKind::kService,
       false,
       {}},
      {"200 a used number out of range",
       Answer(200, R"({"choices":[{"message":{"content":1e999}}]})"),
       FailureKind::kService,
       false,
       {}},
      {"429 retry-after-ms", Answer(429, error, {{"retry-after-ms", "1500"}}),
       FailureKind::kService, true, milliseconds(1500)},
      {"429 fractional retry-after-ms rounded up",
       Answer(429, error, {{"retry-after-ms", "12.25"}}), FailureKind::kService, true,
       milliseconds(13)},
      {"429 retry-after-ms before Retry-After",
       Answer(429, error, {{"Retry-After", "30"}, {"retry-after-ms", "250"}}),
       FailureKind::kService, true, milliseconds(250)},
      {"503 Retry-After seconds", Answer(503, error, {{"Retry-After", "20"}}),
       FailureKind::kService, true, milliseconds(20000)},
      {"503 Retry-After decimal seconds", Answer(503, error, {{"Retry-After", "0.5"}}),
       FailureKind::kService, true, milliseconds(500)},
      {"503 unusable retry-after-ms falls to Retry-After",
       Answer(503, error, {{"retry-after-ms", "-5"}, {"Retry-After", "2"}}), FailureKind::kService,
       true, milliseconds(2000)},
      {"503 Retry-After date",
       Answer(503, error, {{"Retry-After", "Sun, 06 Nov 1994 08:50:07 GMT"}}),
       FailureKind::kService, true, milliseconds(30000)},
      {"503 Retry-After date in the past",
       Answer(503, error, {{"Retry-After", "Sun, 06 Nov 1994 08:00:00 GMT"}}),
       FailureKind::kService, true, milliseconds(0)},
      {"429 Retry-After not a number or date",
       Answer(429, error, {{"Retry-After", "soon"}}),
       FailureKind::kService,
       true,
       {}},
      {"429 Retry-After negative",
       Answer(429, error, {{"Retry-After", "-1"}}),
       FailureKind::kService,
       true,
       {}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    reply_ = c.reply;
    ChatResult result = Ask();
    ASSERT_FALSE(result.ok());
    const ChatFailure& failure = result.error();
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.status, c.reply.status);
    EXPECT_EQ(failure.worth_retrying, c.worth_retrying);
    EXPECT_EQ(failure.retry_after, c.retry_after);
  }
}

TEST_F(ClientFailureTest, AReadableReplyWithoutABriefIsNoFailure) {
  for (const char* body : {"null", R"({"choices":[]})", R"({"choices":[{"message":null}]})"}) {
    SCOPED_TRACE(body);
    reply_ = Answer(200, body);
    EXPECT_TRUE(Ask().ok());
  }
}

TEST_F(ClientFailureTest, NoAnswerIsAboutTheServiceAndMayPass) {
  struct Case {
    const char* name;
    std::string base_url;
    HttpReply reply;
    milliseconds timeout;
  };
  const Case cases[] = {
      {"connection refused",
       "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/v1",
       {},
       std::chrono::seconds(10)},
      {"closed without an answer", "", HttpReply::Close(), std::chrono::seconds(10)},
      {"no answer within the time bound", "", HttpReply::Stall(), milliseconds(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply_ = c.reply;
    ChatResult result = Ask(c.base_url, c.timeout);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().text.starts_with("Post \"")) << result.error().text;
    EXPECT_EQ(result.error().kind, FailureKind::kService);
    EXPECT_EQ(result.error().status, 0);
    EXPECT_TRUE(result.error().worth_retrying);
    EXPECT_EQ(result.error().retry_after, std::nullopt);
  }
}

// A brief is a few kilobytes; a reply far beyond that is not read whole.
TEST_F(ClientFailureTest, AReplyOverTheBoundIsAboutTheService) {
  for (int status : {200, 500}) {
    SCOPED_TRACE(status);
    std::string huge = R"({"choices":[)";
    while (huge.size() <= kMaxReplyBytes) huge += "{},";
    reply_ = Answer(status, huge + "{}]}");
    ChatResult result = Ask();
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().text.find("http: response body exceeds the limit of 1048576 bytes"),
              std::string::npos)
        << result.error().text;
    EXPECT_EQ(result.error().kind, FailureKind::kService);
  }
  // Just under the bound is read.
  std::string large = R"({"choices":[{"message":{"content":"brief"}})";
  while (large.size() + 8 < kMaxReplyBytes) large += ",{}";
  reply_ = Answer(200, large + "]}");
  ChatResult result = Ask();
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result->choices.front().message.content, "brief");
}

// The error text shows the start of a reply without an error object; a
// service that echoes the key must not get any of it shown, wherever the
// key stands relative to the cut.
TEST_F(ClientFailureTest, NoPieceOfTheKeyIsShownWhereverTheCutFalls) {
  for (std::size_t offset = 150; offset <= 230; ++offset) {
    SCOPED_TRACE(offset);
    std::string body = R"({"detail":")";
    body += std::string(offset - body.size(), 'a') + kKey + R"( was given"})";
    reply_ = Answer(401, body);
    ChatResult result = Ask();
    ASSERT_FALSE(result.ok());
    const std::string& text = result.error().text;
    ASSERT_TRUE(
        text.starts_with("error, status code: 401, message: no error object in the "
                         "reply: {\"detail\":\"aaa"))
        << text;
    for (std::size_t at = 0; at + 8 <= kKey.size(); ++at) {
      ASSERT_EQ(text.find(kKey.substr(at, 8)), std::string::npos) << text;
    }
    // Not even the key's first bytes: the key is hidden whole or not reached.
    const std::string after = text.substr(text.find_first_not_of('a', text.find("aaa")));
    EXPECT_TRUE(after.starts_with("***") || after == "...") << text;
  }
}

TEST_F(ClientFailureTest, APieceOfTheKeyEchoedInAMessageIsHidden) {
  reply_ = Answer(401, R"({"error":{"message":"Incorrect API key provided: )" + kKey.substr(0, 12) +
                           "*****" + kKey.substr(kKey.size() - 4) + R"(."}})");
  ChatResult result = Ask();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text,
            "error, status code: 401, message: Incorrect API key provided: ********" +
                kKey.substr(kKey.size() - 4) + ".");
}

}  // namespace
}  // namespace openai
