// quorbel against a real local HTTP server standing in for the chat service:
// what goes on the wire, and the line printed for every kind of failure.
#include "brief/quorbel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/http_server.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;

// A key of the length and form the service issues.
const std::string kKey = "sk-Xq7Lm2Pz9Rt4Vb8Nc1Kd6Wf3Hj5Gs0Ya2Ue7Io9Ow4Ep1Qr6";

// What the instruction after the article reads on the wire: CR LF escaped,
// the Chinese text as UTF-8 (fullwidth commas U+FF0C, full stop U+3002).
const std::string kWrittenSuffix =
    "\\r\\n"
    "\xe9\x80\x9a\xe8\xbf\x87\xe4\xbb\xa5\xe4\xb8\x8a\xe5\x86\x85\xe5\xae\xb9\xef\xbc\x8c"
    "\xe7\x94\x9f\xe6\x88\x90\xe4\xb8\xad\xe6\x96\x87\xe6\xa6\x82\xe8\xa6\x81\xef\xbc\x8c"
    "\xe6\x96\x87\xe5\xad\x97\xe6\x8e\xa7\xe5\x88\xb6"
    "300"
    "\xe5\xad\x97\xe4\xbb\xa5\xe5\x86\x85\xe3\x80\x82";

std::string ExpectedBody(const std::string& written_content) {
  return R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":")" + written_content +
         kWrittenSuffix + R"("}]})";
}

HttpReply Json(int status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

HttpReply Completion(const std::string& content_json) {
  return Json(200, R"({"id":"chatcmpl-1","object":"chat.completion","created":1700000000,)"
                   R"("model":"gpt-3.5-turbo-0613","choices":[{"index":0,"message":{"role":)"
                   R"("assistant","content":)" +
                       content_json +
                       R"(},"finish_reason":"stop"}],"usage":{"prompt_tokens":)"
                       R"(10,"completion_tokens":5,"total_tokens":15}})");
}

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct Outcome {
  std::string brief;
  std::string printed;
};

// No brief, and one line: Post, the request URL in quotes, a cause.
void ExpectSendFailure(const Outcome& outcome, const std::string& url) {
  EXPECT_EQ(outcome.brief, "");
  const std::string prefix = "ChatCompletion error: Post \"" + url + "\": ";
  ASSERT_TRUE(outcome.printed.starts_with(prefix)) << outcome.printed;
  std::string cause = outcome.printed.substr(prefix.size());
  EXPECT_GT(cause.size(), 1u);
  EXPECT_EQ(std::count(cause.begin(), cause.end(), '\n'), 1);
  EXPECT_TRUE(cause.ends_with("\n"));
}

class QuorbelTest : public testing::Test {
 protected:
  QuorbelTest() : server_([this](const HttpRequest& request) { return answer_(request); }) {
    settings_ = Settings(kKey, server_.Url("/v1"));
  }

  static ChatSettings Settings(const std::string& key, const std::string& base_url,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ChatSettings settings;
    settings.api_key = key;
    settings.base_url = base_url;
    settings.timeout = timeout;
    return settings;
  }

  // Asks a generator of this test's settings.
  Outcome Ask(const std::string& content) const {
    const BriefGenerator generator(settings_);
    testing::internal::CaptureStdout();
    std::string brief = generator.quorbel(content);
    return Outcome{brief, testing::internal::GetCapturedStdout()};
  }

  std::string CompletionsUrl() const { return server_.Url("/v1/chat/completions"); }

  std::function<HttpReply(const HttpRequest&)> answer_ = [](const HttpRequest&) {
    return Completion(R"("摘要")");
  };
  HttpServer server_;
  ChatSettings settings_;
};

TEST_F(QuorbelTest, PostsThePromptAsTheOnlyUserMessageWithTheFixedFields) {
  struct Case {
    const char* name;
    std::string content;
    std::string written;
  };
  const std::string three_hundred = std::string(297, 'a') + "\xe4\xb8\xad";
  const Case cases[] = {
      {"a text of exactly 300 bytes", three_hundred, three_hundred},
      {"quotes, angle brackets, ampersand, tab, line feeds, U+2028, invalid UTF-8",
       "He said \"<b>Tom & Jerry</b>\"\tthen\n\nleft\xe2\x80\xa8 \xff\xe4\xb8 \xe4\xb8\xad\\",
       "He said \\\"\\u003cb\\u003eTom \\u0026 Jerry\\u003c/b\\u003e\\\"\\tthen\\n\\nleft\\u2028 "
       "\\ufffd\\ufffd\\ufffd \xe4\xb8\xad\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = server_.Requests().size();
    Outcome outcome = Ask(c.content);
    EXPECT_EQ(outcome.brief, "摘要");
    EXPECT_EQ(outcome.printed, "");

    std::vector<HttpRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const HttpRequest& request = requests.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.body, ExpectedBody(c.written));
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + kKey);
    EXPECT_EQ(request.Header("Accept"), "application/json");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("OpenAI-Organization"), std::nullopt);
    std::vector<std::string> names = request.HeaderNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Authorization"), 1);
  }
}

TEST_F(QuorbelTest, AsksForTheModelOfTheSettings) {
  settings_.model = "gpt-4o-mini";
  EXPECT_EQ(Ask(std::string(300, 'x')).brief, "摘要");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(server_.Requests()[0].body.starts_with(
      R"({"model":"gpt-4o-mini","messages":[{"role":"user","content":"xxx)"))
      << server_.Requests()[0].body;
}

TEST_F(QuorbelTest, SendsNoAuthorizationWithoutAKeyAndPrintsTheRefusal) {
  settings_ = Settings("", server_.Url("/v1"));
  answer_ = [](const HttpRequest& request) {
    if (request.Header("Authorization")) return Completion(R"("unexpected")");
    return Json(401, R"({"error":{"message":"You didn't provide an API key.","type":)"
                     R"("invalid_request_error","param":null,"code":null}})");
  };
  Outcome outcome = Ask(std::string(300, 'x'));
  EXPECT_EQ(outcome.brief, "");
  EXPECT_EQ(outcome.printed,
            "ChatCompletion error: error, status code: 401, message: You didn't provide an API "
            "key.\n");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].Header("Authorization"), std::nullopt);
}

struct Answered {
  const char* name;
  HttpReply reply;
  std::string brief;
  std::string printed;
};

TEST_F(QuorbelTest, ReturnsTheFirstChoiceOrPrintsOneLine) {
  const Answered cases[] = {
      {"429 with a message",
       Json(429, R"({"error":{"message":"Rate limit reached for gpt-3.5-turbo","type":"requests",)"
                 R"("param":null,"code":"rate_limit_exceeded"}})"),
       "",
       "ChatCompletion error: error, status code: 429, message: Rate limit reached for "
       "gpt-3.5-turbo\n"},
      {"400 with a list of messages",
       Json(400, R"({"error":{"message":["messages: too long","model: unknown"],"code":400}})"), "",
       "ChatCompletion error: error, status code: 400, message: messages: too long, model: "
       "unknown\n"},
      {"500 whose error is not an object", Json(500, R"({"error":"internal"})"), "",
       "ChatCompletion error: error, status code: 500, message: \n"},
      {"502 with an HTML page", HttpReply::Text(502, "<html><h1>502 Bad Gateway</h1></html>"), "",
       "ChatCompletion error: error, status code: 502, message: invalid character '<' at byte 1 "
       "of the JSON input\n"},
      {"502 with an empty body", Json(502, ""), "",
       "ChatCompletion error: error, status code: 502, message: unexpected end of JSON input\n"},
      {"404 without an error object", Json(404, R"({"detail":"Not Found"})"), "",
       "ChatCompletion error: error, status code: 404, message: no error object in the reply: "
       "{\"detail\":\"Not Found\"}\n"},
      {"503 with null", Json(503, "null"), "",
       "ChatCompletion error: error, status code: 503, message: no error object in the reply: "
       "null\n"},
      {"200 with an HTML page", HttpReply::Text(200, "<!DOCTYPE html><p>maintenance</p>"), "",
       "ChatCompletion error: invalid character '<' at byte 1 of the JSON input\n"},
      {"204 with an empty body", Json(204, ""), "",
       "ChatCompletion error: unexpected end of JSON input\n"},
      {"200 with a member of the wrong kind", Json(200, R"({"choices":{"message":"hi"}})"), "",
       "ChatCompletion error: cannot read the reply: choices is an object, not an array\n"},
      {"200 without choices", Json(200, R"({"id":"x","choices":[]})"), "",
       "ChatCompletion error: the reply has no choices\n"},
      {"200 with null", Json(200, "null"), "", "ChatCompletion error: the reply has no choices\n"},
      {"content null", Completion("null"), "", ""},
      {"no message", Json(200, R"({"choices":[{"index":0,"finish_reason":"length"}]})"), "", ""},
      {"several choices",
       Json(200, R"({"choices":[{"message":{"content":"first"}},)"
                 R"({"message":{"content":"second"}}]})"),
       "first", ""},
      {"white space around the text", Completion(R"("\n  摘要：一二三。 \n\n")"),
       "\n  摘要：一二三。 \n\n", ""},
      {"a message spread over lines", Json(500, R"({"error":{"message":"one\ntwo"}})"), "",
       "ChatCompletion error: error, status code: 500, message: one\ntwo\n"},
  };
  for (const Answered& c : cases) {
    SCOPED_TRACE(c.name);
    answer_ = [&c](const HttpRequest&) { return c.reply; };
    Outcome outcome = Ask(std::string(300, 'x'));
    EXPECT_EQ(outcome.brief, c.brief);
    EXPECT_EQ(outcome.printed, c.printed);
  }
}

TEST_F(QuorbelTest, A307SendsThePostAgainWithTheSameBody) {
  answer_ = [](const HttpRequest& request) {
    if (request.target == "/v1/chat/completions") {
      return HttpReply::Redirect(307, "/v2/chat/completions");
    }
    return Completion(R"("moved")");
  };
  Outcome outcome = Ask(std::string(300, 'x'));
  EXPECT_EQ(outcome.brief, "moved");
  EXPECT_EQ(outcome.printed, "");

  std::vector<HttpRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/v2/chat/completions");
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_EQ(requests[1].Header("Authorization"), "Bearer " + kKey);
}

TEST_F(QuorbelTest, A303GoesOnAsAGetWithoutABody) {
  answer_ = [](const HttpRequest& request) {
    if (request.method == "POST") return HttpReply::Redirect(303, "/v1/result");
    return Completion(R"("fetched")");
  };
  Outcome outcome = Ask(std::string(300, 'x'));
  EXPECT_EQ(outcome.brief, "fetched");

  std::vector<HttpRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/v1/result");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].Header("Content-Length").value_or("0"), "0");
}

TEST_F(QuorbelTest, TheStatusShownIsThatOfTheLastResponse) {
  answer_ = [](const HttpRequest& request) {
    if (request.target == "/v1/chat/completions") return HttpReply::Redirect(308, "/limited");
    return Json(429, R"({"error":{"message":"slow down"}})");
  };
  EXPECT_EQ(Ask(std::string(300, 'x')).printed,
            "ChatCompletion error: error, status code: 429, message: slow down\n");
}

TEST_F(QuorbelTest, AnUnreachableServiceShowsPostTheUrlAndTheCause) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/v1";
  settings_ = Settings(kKey, url);
  ExpectSendFailure(Ask(std::string(300, 'x')), url + "/chat/completions");
}

TEST_F(QuorbelTest, AServiceThatNeverAnswersIsGivenUpAfterTheTimeBound) {
  settings_ = Settings(kKey, server_.Url("/v1"), std::chrono::milliseconds(300));
  answer_ = [](const HttpRequest&) { return HttpReply::Stall(); };
  ExpectSendFailure(Ask(std::string(300, 'x')), CompletionsUrl());
}

// The cause's wording is the HTTP client's; what counts here is that the
// complete value before the cut is not taken as the answer.
TEST_F(QuorbelTest, ABodyCutShortIsAFailureEvenAfterAWholeValue) {
  struct Case {
    int status;
    std::string printed_start;
  };
  const Case cases[] = {
      {200, "ChatCompletion error: "},
      {502, "ChatCompletion error: error, status code: 502, message: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string value = R"({"choices":[{"message":{"content":"partial"}}],)"
                              R"("error":{"message":"partial"}})";
    answer_ = [&](const HttpRequest&) {
      return HttpReply::Raw("HTTP/1.1 " + std::to_string(c.status) +
                            " Cut\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(value.size() + 50) + "\r\n\r\n" + value);
    };
    Outcome outcome = Ask(std::string(300, 'x'));
    EXPECT_EQ(outcome.brief, "");
    EXPECT_TRUE(outcome.printed.starts_with(c.printed_start)) << outcome.printed;
    EXPECT_GT(outcome.printed.size(), c.printed_start.size() + 1);
    EXPECT_EQ(outcome.printed.find("partial"), std::string::npos) << outcome.printed;
    EXPECT_EQ(std::count(outcome.printed.begin(), outcome.printed.end(), '\n'), 1);
  }
}

TEST_F(QuorbelTest, TheKeyIsNeverPrintedEvenWhenTheServiceEchoesIt) {
  answer_ = [](const HttpRequest& request) {
    std::string sent = request.Header("Authorization").value_or("");
    return Json(401, R"({"error":{"message":"Incorrect API key provided: )" + sent + R"("}})");
  };
  Outcome outcome = Ask(std::string(300, 'x'));
  EXPECT_EQ(outcome.printed,
            "ChatCompletion error: error, status code: 401, message: Incorrect API key provided: "
            "Bearer ***\n");
}

}  // namespace
