// The shared HTTP client against the test HTTP server on 127.0.0.1.
#include "net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/client_settings.h"
#include "net/send_helpers.h"
#include "net/socks5_proxy.h"
#include "support/gzip.h"
#include "support/http_server.h"
#include "support/unaccepting_listener.h"

namespace net {
namespace {

using nettest::ErrorText;
using nettest::Get;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;
using namespace std::chrono_literals;

// Short bounds keep the suite fast; each test that changes them restores these.
Limits TestLimits() {
  Limits limits;
  limits.connect = 400ms;
  limits.tls_handshake = 400ms;
  return limits;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLimitsForTesting(TestLimits());
    UseProxyEnvironment({});
  }
};

TEST_F(HttpClientTest, WritesFieldsInOrderAfterHostAndUserAgent) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "{}"); });
  Request request;
  request.method = "POST";
  request.url = server.Url("/v1/chat/completions?x=1");
  request.headers = {{"Content-Type", "application/json"},
                     {"Authorization", "Bearer k"},
                     {"accept", "application/json"},
                     {"X-Two", "a"},
                     {"X-Two", "b"}};
  request.body = "{\"a\":1}";
  Exchange exchange = Send(request);
  ASSERT_FALSE(exchange.error) << exchange.error->text;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].raw,
            "POST /v1/chat/completions?x=1 HTTP/1.1\r\n"
            "Host: " +
                server.HostPort() +
                "\r\n"
                "User-Agent: newsbrief/1.0\r\n"
                "Content-Length: 7\r\n"
                "Accept: application/json\r\n"
                "Authorization: Bearer k\r\n"
                "Content-Type: application/json\r\n"
                "X-Two: a\r\n"
                "X-Two: b\r\n"
                "Accept-Encoding: gzip\r\n"
                "\r\n"
                "{\"a\":1}");
}

TEST_F(HttpClientTest, OwnAcceptEncodingOrRangeMeansNoAddedGzipAndNoDecoding) {
  std::string packed = testsupport::Gzip("plain text");
  HttpServer server([&](const HttpRequest&) {
    HttpReply reply = HttpReply::Text(200, packed);
    reply.headers.push_back({"Content-Encoding", "gzip"});
    return reply;
  });
  for (const char* field : {"Accept-Encoding", "Range"}) {
    Exchange exchange =
        Get(server.Url("/"), {{field, field == std::string("Range") ? "bytes=0-" : "gzip"}});
    ASSERT_TRUE(exchange.response) << ErrorText(exchange);
    EXPECT_EQ(exchange.response->body, packed) << field;
    EXPECT_EQ(exchange.response->Field("Content-Encoding"), "gzip");
  }
  std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Accept-Encoding"), "gzip");
  EXPECT_EQ(requests[0].raw.find("Accept-Encoding"), requests[0].raw.rfind("Accept-Encoding"));
  EXPECT_FALSE(requests[1].Header("Accept-Encoding"));
}

TEST_F(HttpClientTest, UserInformationBecomesBasicCredentialsAndIsHiddenInErrors) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Close(); });
  std::string url = "http://alice:s3cret@" + server.HostPort() + "/p";
  Exchange exchange = Get(url);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Basic YWxpY2U6czNjcmV0");
  EXPECT_EQ(server.Requests()[0].Header("Host"), server.HostPort());
  EXPECT_EQ(ErrorText(exchange), "Get \"http://alice:***@" + server.HostPort() + "/p\": EOF");
}

TEST_F(HttpClientTest, PasswordsNeverShowInErrorsWhateverTheUrlHolds) {
  std::string refused;
  {
    HttpServer closed([](const HttpRequest&) { return HttpReply::Close(); });
    refused = closed.HostPort();
  }
  struct Case {
    std::string method;
    std::string url;
    Environment proxy;
    std::string secret;
    std::string starts;  // the error text up to the cause
  };
  std::string site = "http://news.localhost:" + refused.substr(refused.find(':') + 1) + "/";
  const Case cases[] = {
      {"GET",
       "http://user:pa/ss.w0rd@" + refused + "/x",
       {},
       "pa/ss.w0rd",
       "Get \"http://user:***@" + refused +
           "/x\": the URL reads two ways; percent-encode the "
           "password"},
      {"POST",
       "http://user:pa?ss.w0rd@" + refused + "/v1/chat/completions",
       {},
       "pa?ss.w0rd",
       "Post \"http://user:***@" + refused +
           "/v1/chat/completions\": the URL reads two ways; percent-encode the password"},
      {"GET",
       "http://user:pa@ss.w0rd@" + refused + "/x",
       {},
       "pa@ss.w0rd",
       "Get \"http://user:***@" + refused + "/x\": "},
      {"POST",
       "http://user:pa%2Fss.w0rd@" + refused + "/v1",
       {},
       "pa%2Fss.w0rd",
       "Post \"http://user:***@" + refused + "/v1\": "},
      {"GET",
       site,
       {{"HTTP_PROXY", "http://pu:pr/oxy.pa55@proxy host:3128"}},
       "pr/oxy.pa55",
       "Get \"" + site + "\": invalid proxy address \"http://pu:***@proxy host:3128\": "},
      {"GET",
       site,
       {{"HTTP_PROXY", "pu:pr?oxy#pa55@[::1:3128"}},
       "pr?oxy#pa55",
       "Get \"" + site + "\": invalid proxy address \"pu:***@[::1:3128\": "},
      {"GET",
       site,
       {{"HTTP_PROXY", "http://pu:pr@oxy.pa55@" + refused}},
       "pr@oxy.pa55",
       "Get \"" + site + "\": "},
  };
  for (const Case& c : cases) {
    UseProxyEnvironment(c.proxy);
    Request request;
    request.method = c.method;
    request.url = c.url;
    if (c.method == "POST") request.body = "{}";
    std::string error = ErrorText(Send(request));
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
    for (size_t i = 0; i + 4 <= c.secret.size(); ++i) {
      EXPECT_EQ(error.find(c.secret.substr(i, 4)), std::string::npos) << error;
    }
  }
}

// A screen sees the final response before its body: a refusal that drains
// reads the body without keeping it (the connection serves again, also for
// a gzip body, and one over the size bound is given up at once); one that
// does not drain stops there and the connection closes. A redirect on the
// way is not screened.
TEST_F(HttpClientTest, AScreenRefusesAResponseBeforeItsBody) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/hop") return HttpReply::Redirect(302, "/drain");
    HttpReply reply = HttpReply::Text(200, std::string(100000, 'b'));
    if (request.target == "/gzip") {
      reply.body = testsupport::Gzip(std::string(100000, 'g'));
      reply.headers.push_back({"Content-Encoding", "gzip"});
    }
    return reply;
  });
  std::vector<std::string> screened;
  auto send = [&](const std::string& path, size_t max_body = 0) {
    Request request;
    request.url = server.Url(path);
    request.max_body_bytes = max_body;
    request.screen = [&](const Response& response) -> std::optional<Refusal> {
      screened.push_back(std::to_string(response.status));
      if (path == "/fine") return std::nullopt;
      return Refusal{"refused", path != "/stop"};
    };
    return Send(request);
  };
  struct Case {
    std::string path;
    size_t max_body;
    std::string error;
    int connections;  // after the send
  };
  const Case cases[] = {
      {"/hop", 0, "Get \"" + server.Url("/drain") + "\": refused", 1},
      {"/gzip", 0, "Get \"" + server.Url("/gzip") + "\": refused", 1},
      {"/fine", 0, "", 1},
      {"/big", 1000, "Get \"" + server.Url("/big") + "\": refused", 1},
      {"/stop", 0, "Get \"" + server.Url("/stop") + "\": refused", 2},
      {"/fine", 0, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Exchange exchange = send(c.path, c.max_body);
    ASSERT_TRUE(exchange.response);
    EXPECT_EQ(exchange.response->status, 200);
    EXPECT_EQ(exchange.refused, !c.error.empty());
    EXPECT_TRUE(exchange.sent);
    if (c.error.empty()) {
      EXPECT_FALSE(exchange.error);
      EXPECT_EQ(exchange.response->body.size(), 100000u);
    } else {
      ASSERT_TRUE(exchange.error);
      EXPECT_EQ(exchange.error->text, c.error);
      EXPECT_EQ(exchange.response->body, "");
    }
    EXPECT_EQ(server.Connections(), c.connections);
  }
  // The redirect was followed, not screened.
  EXPECT_EQ(screened.size(), std::size(cases));
}

TEST_F(HttpClientTest, ReturnsErrorPagesAndEmptyBodiesWithoutError) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/empty") return HttpReply::Text(200, "");
    return HttpReply::Text(404, "<h1>not here</h1>");
  });
  Exchange missing = Get(server.Url("/missing"));
  ASSERT_TRUE(missing.response);
  EXPECT_FALSE(missing.error);
  EXPECT_EQ(missing.response->status, 404);
  EXPECT_EQ(missing.response->body, "<h1>not here</h1>");
  Exchange empty = Get(server.Url("/empty"));
  ASSERT_TRUE(empty.response);
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(empty.response->body, "");
}

TEST_F(HttpClientTest, DecodesGzipInAnyCaseAndDropsItsFields) {
  std::string page(100000, 'x');
  std::string two_members = testsupport::Gzip("first,") + testsupport::Gzip("second");
  HttpServer server([&](const HttpRequest& request) {
    HttpReply reply;
    if (request.target == "/big") {
      reply = HttpReply::Text(200, testsupport::Gzip(page));
      reply.headers.push_back({"Content-Encoding", "GZip"});
    } else if (request.target == "/members") {
      reply = HttpReply::Text(200, two_members);
      reply.headers.push_back({"Content-Encoding", "gzip"});
    } else if (request.target == "/empty") {
      reply = HttpReply::Text(200, "");
      reply.headers.push_back({"Content-Encoding", "gzip"});
    } else {
      reply = HttpReply::Text(200, "raw-br-bytes");
      reply.headers.push_back({"Content-Encoding", "br"});
    }
    return reply;
  });
  Exchange big = Get(server.Url("/big"));
  ASSERT_TRUE(big.response);
  EXPECT_FALSE(big.error) << ErrorText(big);
  EXPECT_EQ(big.response->body, page);
  EXPECT_FALSE(big.response->Field("Content-Encoding"));
  EXPECT_FALSE(big.response->Field("Content-Length"));
  EXPECT_EQ(big.response->Field("Content-Type"), "text/html; charset=utf-8");

  Exchange members = Get(server.Url("/members"));
  EXPECT_EQ(members.response->body, "first,second");
  EXPECT_FALSE(members.error);

  Exchange empty = Get(server.Url("/empty"));
  EXPECT_EQ(empty.response->body, "");
  EXPECT_FALSE(empty.error) << ErrorText(empty);

  // Another coding is never taken for the body: the send fails, the body
  // unread, the fields kept.
  Exchange other = Get(server.Url("/br"));
  ASSERT_TRUE(other.response);
  EXPECT_TRUE(other.refused);
  EXPECT_EQ(other.response->body, "");
  EXPECT_EQ(ErrorText(other),
            "Get \"" + server.Url("/br") + "\": unsupported content coding \"br\"");
  EXPECT_EQ(other.response->Field("Content-Encoding"), "br");
  EXPECT_EQ(other.response->Field("Content-Length"), "12");
}

// x-gzip is gzip; every gzip layer that the fields list (in one field or
// several) is undone, identity is none; any other coding, alone or in a
// stack, fails the send with the body unread, and so do more layers than
// the client undoes.
TEST_F(HttpClientTest, UndoesStackedGzipLayersAndRefusesEveryOtherCoding) {
  const std::string page = "<p>" + std::string(70000, 'n') + "</p>";
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Fields fields;
    int layers;           // gzip layers put on the page
    std::string refusal;  // the cause; empty: the page arrives decoded
  };
  const std::vector<Case> cases = {
      {{{"Content-Encoding", "x-gzip"}}, 1, ""},
      {{{"Content-Encoding", "X-GZIP"}}, 1, ""},
      {{{"Content-Encoding", "gzip, gzip"}}, 2, ""},
      {{{"Content-Encoding", "x-gzip"}, {"Content-Encoding", "gzip"}}, 2, ""},
      {{{"Content-Encoding", "gzip,identity, ,x-gzip,gzip"}}, 3, ""},
      {{{"Content-Encoding", "identity"}}, 0, ""},
      {{{"Content-Encoding", "gzip, gzip, gzip, gzip, gzip, gzip, gzip, gzip"}}, 8, ""},
      {{{"Content-Encoding", "br"}}, 0, "unsupported content coding \"br\""},
      {{{"Content-Encoding", "deflate"}}, 1, "unsupported content coding \"deflate\""},
      {{{"Content-Encoding", "gzip, br"}}, 1, "unsupported content coding \"br\""},
      {{{"Content-Encoding", "gzip"}, {"Content-Encoding", "zstd"}},
       1,
       "unsupported content coding \"zstd\""},
      {{{"Content-Encoding", "compress"}}, 0, "unsupported content coding \"compress\""},
      {{{"Content-Encoding", "gzip;q=1"}}, 1, "unsupported content coding \"gzip;q=1\""},
      {{{"Content-Encoding", "gzip,gzip,gzip,gzip,gzip,gzip,gzip,gzip,gzip"}},
       9,
       "content coded more than 8 times"},
  };
  size_t at = 0;
  HttpServer server([&](const HttpRequest& request) {
    const Case& c = cases.at(std::stoul(request.target.substr(1)));
    std::string body = page;
    for (int i = 0; i < c.layers; ++i) body = testsupport::Gzip(body);
    HttpReply reply = HttpReply::Text(200, body);
    for (const auto& [name, value] : c.fields) reply.headers.push_back({name, value});
    return reply;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.front().second);
    const std::string url = server.Url(std::string("/").append(std::to_string(at++)));
    Exchange exchange = Get(url);
    ASSERT_TRUE(exchange.response) << ErrorText(exchange);
    if (c.refusal.empty()) {
      EXPECT_FALSE(exchange.error) << ErrorText(exchange);
      EXPECT_EQ(exchange.response->body, page);
      EXPECT_EQ(exchange.response->Field("Content-Encoding").has_value(), c.layers == 0);
    } else {
      EXPECT_TRUE(exchange.refused);
      EXPECT_EQ(ErrorText(exchange), "Get \"" + url + "\": " + c.refusal);
      EXPECT_EQ(exchange.response->body, "");
    }
  }
}

// A stack of layers whose inner one is cut short or damaged is a read error
// like a damaged single layer.
TEST_F(HttpClientTest, ADamagedInnerLayerIsAReadError) {
  const std::string inner = testsupport::Gzip(std::string(30000, 'z'));
  const std::string cut = testsupport::Gzip(inner.substr(0, inner.size() - 9));
  std::string garbled = inner;
  garbled[0] = 'X';
  HttpServer server([&](const HttpRequest& request) {
    HttpReply reply =
        HttpReply::Text(200, request.target == "/cut" ? cut : testsupport::Gzip(garbled));
    reply.headers.push_back({"Content-Encoding", "gzip, gzip"});
    return reply;
  });
  EXPECT_EQ(ErrorText(Get(server.Url("/cut"))), "unexpected EOF");
  EXPECT_EQ(ErrorText(Get(server.Url("/garbled"))), "gzip: invalid header");
}

TEST_F(HttpClientTest, DamagedGzipIsAReadErrorWithTheBytesReadSoFar) {
  std::string plain(50000, 'a');
  for (size_t i = 0; i < plain.size(); i += 7) plain[i] = static_cast<char>('b' + i % 20);
  std::string packed = testsupport::Gzip(plain);
  struct Case {
    const char* name;
    std::string body;
    const char* error;
  };
  std::string corrupt_tail = packed;
  corrupt_tail[corrupt_tail.size() - 6] ^= 0x55;  // inside the CRC
  // A gzip header, then a final deflate block of the reserved type 3.
  std::string corrupt_data = packed.substr(0, 10) + "\xff\xff\xff\xff";
  const Case cases[] = {
      {"not gzip at all", "<html>plain</html>", "gzip: invalid header"},
      {"cut short", packed.substr(0, packed.size() / 2), "unexpected EOF"},
      {"bad checksum", corrupt_tail, "gzip: invalid checksum"},
      {"damaged deflate data", corrupt_data, "flate: corrupt input"},
  };
  for (const Case& c : cases) {
    HttpServer server([&](const HttpRequest&) {
      HttpReply reply = HttpReply::Text(200, c.body);
      reply.headers.push_back({"Content-Encoding", "gzip"});
      return reply;
    });
    Exchange exchange = Get(server.Url("/"));
    ASSERT_TRUE(exchange.response) << c.name << ": " << ErrorText(exchange);
    ASSERT_TRUE(exchange.error) << c.name;
    EXPECT_EQ(exchange.error->text.rfind(c.error, 0), 0u) << c.name << ": " << exchange.error->text;
    EXPECT_EQ(plain.compare(0, exchange.response->body.size(), exchange.response->body), 0)
        << c.name;
  }
}

TEST_F(HttpClientTest, BodyEndingEarlyIsAReadError) {
  HttpServer server([](const HttpRequest&) {
    return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
  });
  Exchange exchange = Get(server.Url("/"));
  ASSERT_TRUE(exchange.response);
  EXPECT_EQ(exchange.response->body, "only this");
  EXPECT_EQ(ErrorText(exchange), "unexpected EOF");
}

TEST_F(HttpClientTest, ReusesOneConnectionForConsecutiveRequests) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/small") return HttpReply::Redirect(302, "/page");
    return HttpReply::Text(200, "page");
  });
  EXPECT_EQ(Get(server.Url("/page")).response->body, "page");
  EXPECT_EQ(Get(server.Url("/page")).response->body, "page");
  // A redirect with a small body leaves its connection usable too.
  EXPECT_EQ(Get(server.Url("/small")).response->body, "page");
  EXPECT_EQ(server.Requests().size(), 4u);
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HttpClientTest, LargeRedirectBodyIsNotReadAndItsConnectionIsDropped) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/declared") {
      HttpReply reply = HttpReply::Redirect(301, "/page");
      reply.body = std::string(2049, 'r');
      return reply;
    }
    if (request.target == "/undeclared") {
      return HttpReply::Raw(
          "HTTP/1.1 302 Found\r\nLocation: /page\r\nTransfer-Encoding: chunked\r\n\r\n"
          "1000\r\n" +
              std::string(4096, 'r') + "\r\n0\r\n\r\n",
          HttpReply::Then::kKeepAlive);
    }
    return HttpReply::Text(200, "page");
  });
  Exchange declared = Get(server.Url("/declared"));
  EXPECT_EQ(declared.response->body, "page");
  EXPECT_FALSE(declared.error);
  EXPECT_EQ(server.Connections(), 2);
  Exchange undeclared = Get(server.Url("/undeclared"));
  EXPECT_EQ(undeclared.response->body, "page");
  EXPECT_EQ(server.Connections(), 3);
}

TEST_F(HttpClientTest, FollowsRelativeLocationWithRefererAndTheSameFields) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/a/b/start") return HttpReply::Redirect(302, "../next?q=1");
    return HttpReply::Text(200, "arrived");
  });
  Exchange exchange = Get(server.Url("/a/b/start"), {{"Accept", "text/html"}, {"X-Keep", "1"}});
  ASSERT_TRUE(exchange.response) << ErrorText(exchange);
  EXPECT_EQ(exchange.response->body, "arrived");
  EXPECT_EQ(exchange.response->url, server.Url("/a/next?q=1"));
  std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/a/next?q=1");
  EXPECT_EQ(requests[1].HeaderNames(),
            (std::vector<std::string>{"Host", "User-Agent", "Accept", "Referer", "X-Keep",
                                      "Accept-Encoding"}));
  EXPECT_EQ(requests[1].Header("Referer"), server.Url("/a/b/start"));
}

TEST_F(HttpClientTest, RedirectChangesMethodAndBodyByStatus) {
  struct Case {
    int status;
    const char* method;
    const char* body;
  };
  const Case cases[] = {{301, "GET", ""},
                        {302, "GET", ""},
                        {303, "GET", ""},
                        {307, "POST", "payload"},
                        {308, "POST", "payload"}};
  for (const Case& c : cases) {
    HttpServer server([&](const HttpRequest& request) {
      if (request.target == "/post") return HttpReply::Redirect(c.status, "/after");
      return HttpReply::Text(200, "done");
    });
    Request request;
    request.method = "POST";
    request.url = server.Url("/post");
    request.headers = {{"Content-Type", "text/plain"}};
    request.body = "payload";
    Exchange exchange = Send(request);
    ASSERT_TRUE(exchange.response) << c.status << ": " << ErrorText(exchange);
    std::vector<HttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.status;
    EXPECT_EQ(requests[1].method, c.method) << c.status;
    EXPECT_EQ(requests[1].body, c.body) << c.status;
    EXPECT_EQ(requests[1].Header("Content-Length").has_value(), *c.body != '\0') << c.status;
  }
}

TEST_F(HttpClientTest, CredentialFieldsGoOnlyToTheSameHostOrItsSubdomains) {
  // "localhost" and its subdomains reach 127.0.0.1; "127.0.0.1" is another host.
  HttpServer server([](const HttpRequest& request) {
    if (request.target.starts_with("/go?to="))
      return HttpReply::Redirect(302, request.target.substr(7));
    return HttpReply::Text(200, "ok");
  });
  std::string port = std::to_string(server.port());
  struct Case {
    std::string target;
    bool keeps;
  };
  const Case cases[] = {
      {"http://localhost:" + port + "/same", true},
      {"http://www.localhost:" + port + "/subdomain", true},
      {"http://127.0.0.1:" + port + "/other-host", false},
  };
  for (const Case& c : cases) {
    size_t before = server.Requests().size();
    Exchange exchange =
        Get("http://localhost:" + port + "/go?to=" + c.target, {{"Authorization", "Bearer t"},
                                                                {"Cookie", "a=1"},
                                                                {"Cookie2", "b"},
                                                                {"Www-Authenticate", "x"},
                                                                {"X-Other", "kept"}});
    ASSERT_TRUE(exchange.response) << c.target << ": " << ErrorText(exchange);
    const HttpRequest redirected = server.Requests().at(before + 1);
    for (const char* name : {"Authorization", "Cookie", "Cookie2", "Www-Authenticate"}) {
      EXPECT_EQ(redirected.Header(name).has_value(), c.keeps) << c.target << " " << name;
    }
    EXPECT_EQ(redirected.Header("X-Other"), "kept");
  }
}

TEST_F(HttpClientTest, RefererLeavesOutUserInformation) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/from") return HttpReply::Redirect(302, "/to");
    return HttpReply::Text(200, "ok");
  });
  Get("http://u:pw@" + server.HostPort() + "/from");
  EXPECT_EQ(server.Requests().at(1).Header("Referer"), server.Url("/from"));
  EXPECT_EQ(server.Requests().at(1).Header("Authorization"), "Basic dTpwdw==");
}

TEST_F(HttpClientTest, KeepsNoCookies) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/set") {
      HttpReply reply = HttpReply::Redirect(302, "/after");
      reply.headers.push_back({"Set-Cookie", "session=abc; Path=/"});
      return reply;
    }
    HttpReply reply = HttpReply::Text(200, "ok");
    reply.headers.push_back({"Set-Cookie", "other=1"});
    return reply;
  });
  Get(server.Url("/set"));
  Get(server.Url("/later"));
  for (const HttpRequest& request : server.Requests()) {
    EXPECT_FALSE(request.Header("Cookie")) << request.target;
  }
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(HttpClientTest, RedirectWithoutLocationIsTheResult) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(301, "moved, somewhere"); });
  Exchange exchange = Get(server.Url("/"));
  ASSERT_TRUE(exchange.response);
  EXPECT_FALSE(exchange.error);
  EXPECT_EQ(exchange.response->status, 301);
  EXPECT_EQ(exchange.response->body, "moved, somewhere");
}

TEST_F(HttpClientTest, StopsAfterTenRequestsShowingTheLastLocation) {
  HttpServer server([](const HttpRequest& request) {
    int n = std::stoi(request.target.substr(2));
    return HttpReply::Redirect(302, "/r" + std::to_string(n + 1));
  });
  Exchange exchange = Get(server.Url("/r0"));
  EXPECT_FALSE(exchange.response);
  EXPECT_EQ(ErrorText(exchange), "Get \"/r10\": stopped after 10 redirects");
  EXPECT_EQ(server.Requests().size(), 10u);
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HttpClientTest, NineRedirectsAreFollowed) {
  HttpServer server([](const HttpRequest& request) {
    int n = std::stoi(request.target.substr(2));
    if (n == 9) return HttpReply::Text(200, "end");
    return HttpReply::Redirect(307, "/r" + std::to_string(n + 1));
  });
  Exchange exchange = Get(server.Url("/r0"));
  ASSERT_TRUE(exchange.response) << ErrorText(exchange);
  EXPECT_EQ(exchange.response->body, "end");
}

TEST_F(HttpClientTest, UnparsableLocationFails) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Redirect(302, "http://[::1/x"); });
  Exchange exchange = Get(server.Url("/"));
  EXPECT_FALSE(exchange.response);
  std::string prefix =
      "Get \"" + server.Url("/") + "\": failed to parse Location header \"http://[::1/x\": ";
  EXPECT_EQ(ErrorText(exchange).rfind(prefix, 0), 0u) << ErrorText(exchange);
  EXPECT_GT(ErrorText(exchange).size(), prefix.size());
}

TEST_F(HttpClientTest, UrlsThatCannotBeSentFailBeforeSending) {
  struct Case {
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {"", "Get \"\": unsupported protocol scheme \"\""},
      {"example.com/news/1", "Get \"example.com/news/1\": unsupported protocol scheme \"\""},
      {"ftp://example.com/x", "Get \"ftp://example.com/x\": unsupported protocol scheme \"ftp\""},
      {"http:///path", "Get \"http:///path\": http: no Host in request URL"},
      {"http://exa\nmple.com/",
       "parse \"http://exa\\nmple.com/\": net/url: invalid control character in URL"},
      {":foo", "parse \":foo\": missing protocol scheme"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(Get(c.url)), c.error) << c.url;
}

TEST_F(HttpClientTest, ConnectionRefusedIsANetworkError) {
  int port;
  {
    HttpServer closed([](const HttpRequest&) { return HttpReply::Close(); });
    port = closed.port();
  }
  Exchange exchange = Get("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(exchange.response);
  std::string prefix = "Get \"http://127.0.0.1:" + std::to_string(port) + "/\": ";
  EXPECT_EQ(ErrorText(exchange).rfind(prefix, 0), 0u) << ErrorText(exchange);
}

TEST_F(HttpClientTest, WholeExchangeBoundStopsAStalledServer) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/half") {
      return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nbeginning",
                            HttpReply::Then::kStall);
    }
    return HttpReply::Stall();
  });
  Request request;
  request.url = server.Url("/silent");
  request.timeout = 300ms;
  Exchange silent = Send(request);
  EXPECT_FALSE(silent.response);
  EXPECT_EQ(ErrorText(silent), "Get \"" + server.Url("/silent") +
                                   "\": net/http: request canceled (Client.Timeout exceeded "
                                   "while awaiting headers)");
  request.url = server.Url("/half");
  Exchange half = Send(request);
  ASSERT_TRUE(half.response);
  EXPECT_EQ(half.response->body, "beginning");
  EXPECT_EQ(ErrorText(half),
            "net/http: request canceled (Client.Timeout exceeded while reading body)");
}

TEST_F(HttpClientTest, ConnectBoundStopsAHostThatNeverAccepts) {
  // A listening socket whose queue is full lets new connection attempts hang.
  testsupport::UnacceptingListener unaccepting;
  ASSERT_TRUE(unaccepting.ok());
  const std::string host_port = unaccepting.host_port();
  Exchange exchange = Get("http://" + host_port + "/");
  EXPECT_FALSE(exchange.response);
  EXPECT_EQ(ErrorText(exchange),
            "Get \"http://" + host_port + "/\": dial tcp " + host_port + ": i/o timeout");
}

TEST_F(HttpClientTest, OversizedHeaderBlockFails) {
  Limits limits = TestLimits();
  limits.max_header_bytes = 64 * 1024;
  SetLimitsForTesting(limits);
  HttpServer server([](const HttpRequest& request) {
    HttpReply reply = HttpReply::Text(200, "ok");
    int fields = request.target == "/fits" ? 500 : 1000;
    for (int i = 0; i < fields; ++i)
      reply.headers.push_back({"X-F" + std::to_string(i), std::string(100, 'v')});
    return reply;
  });
  Exchange fits = Get(server.Url("/fits"));
  EXPECT_FALSE(fits.error) << ErrorText(fits);
  Exchange exchange = Get(server.Url("/too-big"));
  EXPECT_FALSE(exchange.response);
  EXPECT_EQ(ErrorText(exchange), "Get \"" + server.Url("/too-big") +
                                     "\": net/http: server response headers exceeded 65536 "
                                     "bytes; aborted");
}

TEST_F(HttpClientTest, OversizedBodyFailsPlainOrDecoded) {
  Limits limits = TestLimits();
  limits.max_body_bytes = 1 << 20;
  SetLimitsForTesting(limits);
  std::string bomb = testsupport::Gzip(std::string(8 << 20, '\0'));
  HttpServer server([&](const HttpRequest& request) {
    if (request.target == "/plain") return HttpReply::Text(200, std::string((1 << 20) + 1, 'p'));
    HttpReply reply = HttpReply::Text(200, bomb);
    reply.headers.push_back({"Content-Encoding", "gzip"});
    return reply;
  });
  for (const char* path : {"/plain", "/bomb"}) {
    Exchange exchange = Get(server.Url(path));
    ASSERT_TRUE(exchange.response) << path;
    EXPECT_EQ(exchange.response->body.size(), 1u << 20) << path;
    EXPECT_EQ(ErrorText(exchange), "http: response body exceeds the limit of 1048576 bytes")
        << path;
  }
}

TEST_F(HttpClientTest, ProxyFromTheEnvironmentGetsAbsoluteTargetsAndCredentials) {
  HttpServer site([](const HttpRequest&) { return HttpReply::Text(200, "direct"); });
  HttpServer proxy([](const HttpRequest&) { return HttpReply::Text(200, "via proxy"); });
  std::string url = "http://news.localhost:" + std::to_string(site.port()) + "/a?b=c";

  UseProxyEnvironment({{"HTTP_PROXY", "http://pu:pp@" + proxy.HostPort()}});
  Exchange proxied = Get(url);
  ASSERT_TRUE(proxied.response) << ErrorText(proxied);
  EXPECT_EQ(proxied.response->body, "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].target, url);
  EXPECT_EQ(proxy.Requests()[0].Header("Proxy-Authorization"), "Basic cHU6cHA=");
  EXPECT_FALSE(proxy.Requests()[0].Header("Proxy-Connection"));

  // The exception list and the local machine bypass it.
  UseProxyEnvironment({{"http_proxy", proxy.Url("/")}, {"NO_PROXY", "example.org, .localhost"}});
  EXPECT_EQ(Get(url).response->body, "direct");
  UseProxyEnvironment({{"HTTP_PROXY", proxy.Url("/")}});
  EXPECT_EQ(Get(site.Url("/")).response->body, "direct");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(HttpClientTest, Socks5ProxyResolvesTheNameAndGetsTheCredentials) {
  HttpServer site([](const HttpRequest& request) {
    return HttpReply::Text(200, "through socks for " + request.target);
  });
  nettest::Socks5Proxy proxy;
  UseProxyEnvironment({{"HTTP_PROXY", "socks5://su:sp@127.0.0.1:" + std::to_string(proxy.port())}});
  // Only the proxy can make sense of this name; it leads every name to 127.0.0.1.
  std::string url = "http://news.invalid:" + std::to_string(site.port()) + "/story";
  Exchange exchange = Get(url);
  ASSERT_TRUE(exchange.response) << ErrorText(exchange);
  EXPECT_EQ(exchange.response->body, "through socks for /story");
  ASSERT_EQ(proxy.Visits().size(), 1u);
  EXPECT_EQ(proxy.Visits()[0].host, "news.invalid");
  EXPECT_EQ(proxy.Visits()[0].port, site.port());
  EXPECT_EQ(proxy.Visits()[0].user, "su");
  EXPECT_EQ(proxy.Visits()[0].password, "sp");
}

TEST_F(HttpClientTest, ProxyThatCannotBeUsedFailsTheRequest) {
  std::string url = "http://news.localhost:1/";
  UseProxyEnvironment({{"HTTP_PROXY", "proxy host:3128"}});
  EXPECT_EQ(ErrorText(Get(url)), "Get \"" + url +
                                     "\": invalid proxy address \"proxy host:3128\": parse "
                                     "\"http://proxy host:3128\": invalid character \" \" in "
                                     "host name");

  UseProxyEnvironment({{"HTTP_PROXY", "http://127.0.0.1:1"}, {"REQUEST_METHOD", "GET"}});
  EXPECT_EQ(ErrorText(Get(url)),
            "Get \"" + url + "\": refusing to use HTTP_PROXY value in CGI environment");
}

TEST_F(HttpClientTest, SendsAgainOnlyWhenAReusedConnectionWasLost) {
  // The server drops each kept connection silently after its answer.
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/never") return HttpReply::Close();
    HttpReply reply = HttpReply::Text(200, "fresh");
    reply.then = HttpReply::Then::kClose;
    return reply;
  });
  EXPECT_EQ(Get(server.Url("/a")).response->body, "fresh");
  Exchange again = Get(server.Url("/b"));
  ASSERT_TRUE(again.response) << ErrorText(again);
  EXPECT_EQ(again.response->body, "fresh");
  EXPECT_EQ(server.Connections(), 2);

  // A new connection that fails before the answer is not tried again.
  size_t before = server.Requests().size();
  Exchange lost = Get(server.Url("/never"));
  EXPECT_EQ(ErrorText(lost), "Get \"" + server.Url("/never") + "\": EOF");
  EXPECT_EQ(server.Requests().size(), before + 1);
}

TEST_F(HttpClientTest, PostIsNotSentTwiceWhenItsReusedConnectionIsLostAfterIt) {
  // The server reads the request on the kept connection, then closes it unanswered.
  for (const char* method : {"GET", "POST"}) {
    HttpServer server([](const HttpRequest& request) {
      if (request.target == "/lost" && request.connection == 1) return HttpReply::Close();
      return HttpReply::Text(200, "ok");
    });
    EXPECT_EQ(Get(server.Url("/warm")).response->body, "ok");
    Request request;
    request.method = method;
    request.url = server.Url("/lost");
    if (request.method == "POST") request.body = "{}";
    Exchange exchange = Send(request);
    if (request.method == "GET") {
      // Safe to repeat: sent again on a new connection.
      EXPECT_FALSE(exchange.error) << ErrorText(exchange);
      EXPECT_EQ(server.Requests().size(), 3u);
    } else {
      EXPECT_EQ(ErrorText(exchange), "Post \"" + server.Url("/lost") + "\": EOF");
      EXPECT_EQ(server.Requests().size(), 2u);
    }
  }
}

TEST_F(HttpClientTest, HeaderBlockOverLibcurlsOwnCapFailsAsTooLarge) {
  SetLimitsForTesting(Limits{});
  // 2 MiB of fields: within 10 MiB, but libcurl stops at 300 KiB by itself.
  HttpServer server([](const HttpRequest&) {
    HttpReply reply = HttpReply::Text(200, "ok");
    for (int i = 0; i < 2048; ++i) {
      reply.headers.push_back({"X-F" + std::to_string(i), std::string(1000, 'v')});
    }
    return reply;
  });
  Exchange exchange = Get(server.Url("/"));
  EXPECT_FALSE(exchange.response);
  std::string prefix =
      "Get \"" + server.Url("/") + "\": net/http: server response headers exceeded";
  EXPECT_EQ(ErrorText(exchange).rfind(prefix, 0), 0u) << ErrorText(exchange);
}

// One line of the header block over 100 KiB (libcurl's cap on a line) has
// its own cause, whichever line it is; one just under the cap is read.
TEST_F(HttpClientTest, HeaderLineOverTheLineCapHasItsOwnCause) {
  SetLimitsForTesting(Limits{});
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/status") {
      return HttpReply::Raw("HTTP/1.1 200 " + std::string(110 << 10, 'K') + "\r\n\r\n");
    }
    HttpReply reply = HttpReply::Text(200, "ok");
    const size_t value = request.target == "/under" ? (100 << 10) - 100 : (100 << 10) + 1;
    reply.headers.push_back({"X-Big", std::string(value, 'v')});
    return reply;
  });
  for (const char* path : {"/over", "/status"}) {
    Exchange exchange = Get(server.Url(path));
    EXPECT_FALSE(exchange.response) << path;
    EXPECT_EQ(ErrorText(exchange),
              "Get \"" + server.Url(path) + "\": response header line over 100 KiB");
  }
  Exchange under = Get(server.Url("/under"));
  ASSERT_TRUE(under.response) << ErrorText(under);
  EXPECT_FALSE(under.error);
  EXPECT_EQ(under.response->Field("X-Big")->size(), (100u << 10) - 100);
}

}  // namespace
}  // namespace net
