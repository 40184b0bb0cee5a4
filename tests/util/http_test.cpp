// GetHtml against the test HTTP server.
#include "util/http.h"

#include <gtest/gtest.h>

#include "support/http_server.h"

namespace util {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;

// Expected as one block right after Host. The tests compare raw bytes, so the order and spelling
// of these fields matter as well as their values.
constexpr char kBrowserFields[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/68.0.3440.106 Safari/537.36\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/"
    "*;q=0.8\r\n"
    "Accept-Language: zh-CN,zh;q=0.8,en-US;q=0.5,en;q=0.3\r\n";

TEST(GetHtmlTest, SendsTheBrowserFieldsInWireOrder) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "<p>news</p>"); });
  Page page = GetHtml(server.Url("/news/1.html?id=2"));
  // The message is evaluated only on failure, when page.error holds something to dereference.
  EXPECT_FALSE(page.error) << page.error->text;
  EXPECT_EQ(page.body, "<p>news</p>");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].raw, "GET /news/1.html?id=2 HTTP/1.1\r\nHost: " +
                                          server.HostPort() + "\r\n" + kBrowserFields +
                                          "Connection: keep-alive\r\n"
                                          "Accept-Encoding: gzip\r\n\r\n");
}

TEST(GetHtmlTest, RedirectedRequestCarriesCredentialsAndRefererInOrder) {
  HttpServer server([](const HttpRequest& request) {
    // A relative Location: against /old it resolves to /new?x=1, the target of the second request.
    if (request.target == "/old") return HttpReply::Redirect(302, "new?x=1");
    return HttpReply::Text(200, "moved here");
  });
  std::string url = "http://reader:pw@" + server.HostPort() + "/old";
  Page page = GetHtml(url);
  EXPECT_EQ(page.body, "moved here");
  ASSERT_EQ(server.Requests().size(), 2u);
  // The second request repeats the URL's credentials as an Authorization field, while its Referer
  // is the first address without them.
  EXPECT_EQ(server.Requests()[1].raw, "GET /new?x=1 HTTP/1.1\r\nHost: " + server.HostPort() +
                                          "\r\n" + kBrowserFields +
                                          "Authorization: Basic cmVhZGVyOnB3\r\n"
                                          "Connection: keep-alive\r\n"
                                          "Referer: " +
                                          server.Url("/old") +
                                          "\r\n"
                                          "Accept-Encoding: gzip\r\n\r\n");
}

TEST(GetHtmlTest, ReturnsThePageWhateverTheStatus) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/gone") return HttpReply::Text(404, "<h1>404</h1>");
    if (request.target == "/broken") return HttpReply::Text(500, "<h1>oops</h1>");
    // A 301 without a Location leaves nothing to follow, so its own body is the page.
    return HttpReply::Text(301, "<a>no location</a>");
  });
  const std::pair<std::string, std::string> cases[] = {
      {"/gone", "<h1>404</h1>"}, {"/broken", "<h1>oops</h1>"}, {"/moved", "<a>no location</a>"}};
  for (const auto& [path, body] : cases) {
    Page page = GetHtml(server.Url(path));
    EXPECT_FALSE(page.error) << path;
    EXPECT_EQ(page.body, body) << path;
  }
}

// The charset of the page is the final response's: not that of a redirect on
// the way, and none when the final response has no Content-Type.
TEST(GetHtmlTest, KeepsTheFinalResponsesContentType) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/old") {
      HttpReply reply = HttpReply::Redirect(302, "/new");
      // Differs from the final response's GBK, so that a type kept from the redirect would be
      // noticed.
      reply.headers[0].value = "text/html; charset=big5";
      return reply;
    }
    HttpReply reply = HttpReply::Text(200, "page");
    if (request.target == "/new") {
      reply.headers[0].value = "text/html; charset=GBK";
    } else {
      // With the fields cleared the reply has no Content-Type, and content_type must be empty, not
      // a value left from the fetch of /old before it.
      reply.headers.clear();
    }
    return reply;
  });
  EXPECT_EQ(GetHtml(server.Url("/old")).content_type, "text/html; charset=GBK");
  const Page bare = GetHtml(server.Url("/bare"));
  EXPECT_EQ(bare.body, "page");
  EXPECT_EQ(bare.content_type, "");
}

// The calls share nothing visible, so a count of one shows that the connection outlives a single
// GetHtml() call.
TEST(GetHtmlTest, ConsecutiveFetchesShareOneConnection) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "page"); });
  EXPECT_EQ(GetHtml(server.Url("/1")).body, "page");
  EXPECT_EQ(GetHtml(server.Url("/2")).body, "page");
  EXPECT_EQ(server.Connections(), 1);
}

TEST(GetHtmlTest, FailuresCarryTheirText) {
  HttpServer server([](const HttpRequest&) {
    // 50 bytes are announced and 9 sent before the connection closes, which cuts the body short.
    return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<html>cut");
  });
  Page cut = GetHtml(server.Url("/"));
  // The part received is returned together with the error, so callers must check page.error and
  // not just whether the body is empty.
  EXPECT_EQ(cut.body, "<html>cut");
  ASSERT_TRUE(cut.error);
  // A cut body gives the bare reason, without the `Get "URL":` prefix that the scheme errors below
  // carry.
  EXPECT_EQ(cut.error->text, "unexpected EOF");

  // These fail on the URL itself. The text quotes it unchanged; a missing scheme, or one spoiled
  // by a leading space, is reported as empty, while `mailto` is named.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Get \"\": unsupported protocol scheme \"\""},
      {"www.example.com/a", "Get \"www.example.com/a\": unsupported protocol scheme \"\""},
      {"mailto:editor@example.com",
       "Get \"mailto:editor@example.com\": unsupported protocol scheme \"mailto\""},
      {" http://example.com/", "Get \" http://example.com/\": unsupported protocol scheme \"\""},
  };
  for (const auto& [url, text] : cases) {
    Page page = GetHtml(url);
    EXPECT_EQ(page.body, "") << url;
    // Stops the test before the next line dereferences an error that is not there.
    ASSERT_TRUE(page.error) << url;
    EXPECT_EQ(page.error->text, text) << url;
  }
}

}  // namespace
}  // namespace util
