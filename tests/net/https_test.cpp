// The shared HTTP client over TLS: a test certificate authority, nginx with
// HTTP/2, a CONNECT proxy, and servers that fail the handshake.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>

#include "net/client_settings.h"
#include "net/http_client.h"
#include "net/send_helpers.h"
#include "net/tls_site.h"
#include "support/http_server.h"

namespace net {
namespace {

using nettest::ErrorText;
using nettest::Get;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;
using namespace std::chrono_literals;

class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new nettest::TlsSite(); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override {
    Limits limits;
    limits.connect = 400ms;
    limits.tls_handshake = 400ms;
    SetLimitsForTesting(limits);
    UseProxyEnvironment({});
    ::setenv("SSL_CERT_FILE", site_->authority_file().c_str(), 1);
    ::unsetenv("SSL_CERT_DIR");
  }
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  static nettest::TlsSite* site_;
};

nettest::TlsSite* HttpsTest::site_ = nullptr;

std::string Body(const Exchange& exchange) {
  return exchange.response ? exchange.response->body : "(no response: " + ErrorText(exchange) + ")";
}

// The value of `key=` in the site's echo, up to the next space.
std::string Echoed(const std::string& echo, const std::string& key) {
  size_t start = echo.find(key + "=");
  if (start == std::string::npos) return "(missing)";
  start += key.size() + 1;
  return echo.substr(start, echo.find(' ', start) - start);
}

TEST_F(HttpsTest, UsesHttp2WithoutAConnectionFieldAndReusesTheConnection) {
  Exchange first = Get(site_->Url("/echo"), {{"Connection", "keep-alive"}, {"Accept", "*/*"}});
  ASSERT_FALSE(first.error) << first.error->text;
  std::string echo = first.response->body;
  EXPECT_EQ(Echoed(echo, "proto"), "HTTP/2.0") << echo;
  EXPECT_EQ(Echoed(echo, "conn"), "[]") << echo;
  EXPECT_EQ(Echoed(echo, "ae"), "[gzip]") << echo;
  EXPECT_EQ(Echoed(echo, "ua"), "[newsbrief/1.0]") << echo;
  Exchange second = Get(site_->Url("/echo"));
  EXPECT_EQ(Echoed(Body(second), "id"), Echoed(echo, "id"));
}

TEST_F(HttpsTest, ConnectionRetiredByGoawayIsNotAFailure) {
  std::string url = "https://site.localhost:" + std::to_string(site_->one_request_port()) + "/echo";
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    Exchange exchange = Get(url);
    ASSERT_FALSE(exchange.error) << i << ": " << exchange.error->text;
    EXPECT_EQ(Echoed(exchange.response->body, "proto"), "HTTP/2.0");
    ids.push_back(Echoed(exchange.response->body, "id"));
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
}

TEST_F(HttpsTest, DecodesGzipOverHttp2) {
  Exchange exchange = Get(site_->Url("/gzip"));
  ASSERT_FALSE(exchange.error) << exchange.error->text;
  EXPECT_EQ(exchange.response->body, std::string(2000, 'z'));
  EXPECT_FALSE(exchange.response->Field("Content-Encoding"));
}

// Over HTTP/2 too, a screen sees the final status before the body, and a
// drained refusal leaves the connection in use.
TEST_F(HttpsTest, AScreenRefusesAnErrorStatusOverHttp2) {
  Exchange first = Get(site_->Url("/echo"));
  ASSERT_FALSE(first.error) << first.error->text;
  Request request;
  request.url = site_->Url("/nowhere");
  request.screen = [](const Response& response) -> std::optional<Refusal> {
    if (response.status < 400) return std::nullopt;
    return Refusal{"status " + std::to_string(response.status), true};
  };
  Exchange refused = Send(request);
  ASSERT_TRUE(refused.response);
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(ErrorText(refused), "Get \"" + site_->Url("/nowhere") + "\": status 404");
  EXPECT_EQ(refused.response->body, "");
  Exchange after = Get(site_->Url("/echo"));
  EXPECT_EQ(Echoed(Body(after), "id"), Echoed(first.response->body, "id"));
}

TEST_F(HttpsTest, TrustedRootsComeFromTheCertificateFolderToo) {
  ::unsetenv("SSL_CERT_FILE");
  ::setenv("SSL_CERT_DIR", site_->authority_dir().c_str(), 1);
  Exchange exchange = Get(site_->Url("/echo"));
  ::unsetenv("SSL_CERT_DIR");
  EXPECT_FALSE(exchange.error) << ErrorText(exchange);
}

TEST_F(HttpsTest, UnknownAuthorityOrWrongHostNameFails) {
  std::string port = std::to_string(site_->tls_port());
  struct Case {
    const char* name;
    std::string url;
    bool with_authority;
  };
  const Case cases[] = {
      {"system roots only", site_->Url("/echo"), false},
      {"name not in the certificate", "https://localhost:" + port + "/echo", true},
  };
  for (const Case& c : cases) {
    if (!c.with_authority) ::unsetenv("SSL_CERT_FILE");
    Exchange exchange = Get(c.url);
    EXPECT_FALSE(exchange.response) << c.name;
    std::string prefix = "Get \"" + c.url + "\": ";
    EXPECT_EQ(ErrorText(exchange).rfind(prefix, 0), 0u) << c.name << ": " << ErrorText(exchange);
    EXPECT_GT(ErrorText(exchange).size(), prefix.size()) << c.name;
  }
}

TEST_F(HttpsTest, RefererIsKeptOverHttpsButNotSentToHttp) {
  HttpServer plain([](const HttpRequest&) { return HttpReply::Text(200, "plain landing"); });
  Exchange down = Get(site_->Url("/to?u=") + plain.Url("/landing"));
  EXPECT_EQ(Body(down), "plain landing");
  ASSERT_EQ(plain.Requests().size(), 1u);
  EXPECT_FALSE(plain.Requests()[0].Header("Referer"));

  std::string from = site_->Url("/to?u=/echo");
  Exchange across = Get(from);
  EXPECT_EQ(Echoed(Body(across), "ref"), "[" + from + "]");
}

TEST_F(HttpsTest, PlainHttpAnswerToTlsIsNamed) {
  std::string url = "https://127.0.0.1:" + std::to_string(site_->plain_port()) + "/";
  EXPECT_EQ(ErrorText(Get(url)),
            "Get \"" + url + "\": http: server gave HTTP response to HTTPS client");
}

TEST_F(HttpsTest, HandshakeBoundStopsAServerThatNeverAnswersTheHello) {
  HttpServer silent([](const HttpRequest&) { return HttpReply::Stall(); }, /*silent=*/true);
  std::string url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/";
  Exchange exchange = Get(url);
  EXPECT_EQ(ErrorText(exchange), "Get \"" + url + "\": net/http: TLS handshake timeout");
  EXPECT_EQ(silent.Connections(), 1);
}

TEST_F(HttpsTest, SendsInFlightAtOnceKeepTheirOwnTlsOutcomes) {
  HttpServer silent([](const HttpRequest&) { return HttpReply::Stall(); }, /*silent=*/true);
  std::string plain = "https://127.0.0.1:" + std::to_string(site_->plain_port()) + "/";
  std::string never = "https://127.0.0.1:" + std::to_string(silent.port()) + "/";
  const std::vector<std::string> urls = {site_->Url("/echo"), plain,
                                         site_->Url("/gzip"), never,
                                         site_->Url("/echo"), site_->Url("/to?u=/echo")};
  std::vector<std::optional<Exchange>> outcomes(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) {
    Request request;
    request.url = urls[i];
    StartSend(request, [&outcomes, i](Exchange exchange) { outcomes[i] = std::move(exchange); });
  }
  auto give_up = std::chrono::steady_clock::now() + 20s;
  while (DriveSends(100ms) > 0 && std::chrono::steady_clock::now() < give_up) {
  }
  for (size_t i = 0; i < urls.size(); ++i) ASSERT_TRUE(outcomes[i]) << urls[i];

  for (size_t i : {0, 4, 5}) {
    EXPECT_EQ(Echoed(Body(*outcomes[i]), "proto"), "HTTP/2.0") << urls[i];
  }
  EXPECT_EQ(Body(*outcomes[2]), std::string(2000, 'z'));
  EXPECT_EQ(ErrorText(*outcomes[1]),
            "Get \"" + plain + "\": http: server gave HTTP response to HTTPS client");
  EXPECT_EQ(ErrorText(*outcomes[3]), "Get \"" + never + "\": net/http: TLS handshake timeout");
  EXPECT_FALSE(outcomes[3]->answer_started);
}

TEST_F(HttpsTest, HttpsGoesThroughAConnectTunnelUnlessExcepted) {
  int site_port = site_->tls_port();
  HttpServer proxy([site_port](const HttpRequest& request) {
    if (request.method == "CONNECT") return HttpReply::Tunnel(site_port);
    return HttpReply::Text(400, "only tunnels");
  });
  UseProxyEnvironment(
      {{"HTTPS_PROXY", "http://pu:pp@" + proxy.HostPort()}, {"HTTP_PROXY", "http://127.0.0.1:1"}});
  Exchange tunnelled = Get(site_->Url("/echo"), {{"Authorization", "Bearer site-secret"}});
  EXPECT_EQ(Echoed(Body(tunnelled), "proto"), "HTTP/2.0");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  HttpRequest connect = proxy.Requests()[0];
  EXPECT_EQ(connect.method, "CONNECT");
  EXPECT_EQ(connect.target, "site.localhost:" + std::to_string(site_port));
  EXPECT_EQ(connect.Header("Proxy-Authorization"), "Basic cHU6cHA=");
  EXPECT_FALSE(connect.Header("Authorization"));  // the site's fields stay inside the tunnel

  UseProxyEnvironment({{"HTTPS_PROXY", proxy.Url("/")}, {"no_proxy", "site.localhost"}});
  EXPECT_EQ(Echoed(Body(Get(site_->Url("/echo"))), "proto"), "HTTP/2.0");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

}  // namespace
}  // namespace net
