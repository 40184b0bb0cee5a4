// GetHtml against the test HTTP server.
#include "util/get_html.h"

#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/http_server.h"

namespace util {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;

// The run of fields expected between Host and the fields that vary by request. The tests compare
// it as raw bytes, so a changed value, spelling or order fails them.
constexpr char kBrowserFields[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/68.0.3440.106 Safari/537.36\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/"
    "*;q=0.8\r\n"
    "Accept-Language: zh-CN,zh;q=0.8,en-US;q=0.5,en;q=0.3\r\n";

TEST(GetHtmlTest, SendsTheBrowserFieldsInWireOrder) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "<p>news</p>"); });
  Page page = GetHtml(server.Url("/news/1.html?id=2"));
  // The streamed text is evaluated only when the expectation fails, that is, when there is an
  // error to dereference.
  EXPECT_FALSE(page.error) << page.error->text;
  EXPECT_EQ(page.body, "<p>news</p>");
  // An ASSERT, because the next check indexes the first request and must not run on an empty list.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].raw, "GET /news/1.html?id=2 HTTP/1.1\r\nHost: " +
                                          server.HostPort() + "\r\n" + kBrowserFields +
                                          "Connection: keep-alive\r\n"
                                          "Accept-Encoding: gzip\r\n\r\n");
}

TEST(GetHtmlTest, RedirectedRequestCarriesCredentialsAndRefererInOrder) {
  HttpServer server([](const HttpRequest& request) {
    // The Location is relative: resolved against /old, `new?x=1` becomes the target /new?x=1
    // expected below.
    if (request.target == "/old") return HttpReply::Redirect(302, "new?x=1");
    return HttpReply::Text(200, "moved here");
  });
  // The credentials stand only in the first URL; the second request must still carry them, as an
  // Authorization field.
  std::string url = "http://reader:pw@" + server.HostPort() + "/old";
  Page page = GetHtml(url);
  EXPECT_EQ(page.body, "moved here");
  ASSERT_EQ(server.Requests().size(), 2u);
  // The expected Referer is built with Url(), which has no user or password, so credentials
  // leaking from the first URL into that field would fail the comparison.
  EXPECT_EQ(server.Requests()[1].raw, "GET /new?x=1 HTTP/1.1\r\nHost: " + server.HostPort() +
                                          "\r\n" + kBrowserFields +
                                          "Authorization: Basic cmVhZGVyOnB3\r\n"
                                          "Connection: keep-alive\r\n"
                                          "Referer: " +
                                          server.Url("/old") +
                                          "\r\n"
                                          "Accept-Encoding: gzip\r\n\r\n");
}

// An error status fails the fetch, with the status in the text, from the
// address that gave it. Its body is read and dropped, so that the connection
// serves the next fetch; a 301 without a Location is read like any page.
TEST(GetHtmlTest, AnErrorStatusIsAFailedFetch) {
  // About 200 kB, so that reading and dropping an error body is tried on more than a few bytes.
  const std::string error_page = "<html><body>" + std::string(200000, 'x') + "</body></html>";
  HttpServer server([&](const HttpRequest& request) {
    if (request.target == "/gone") return HttpReply::Text(404, error_page);
    if (request.target == "/broken") return HttpReply::Text(500, "<h1>oops</h1>");
    // The expected text for 418 is the bare number, with no reason phrase after it, unlike 404 and
    // 500.
    if (request.target == "/teapot") return HttpReply::Text(418, "short and stout");
    if (request.target == "/old") return HttpReply::Redirect(302, "/gone");
    if (request.target == "/moved") return HttpReply::Text(301, "<a>no location</a>");
    return HttpReply::Text(200, "<p>page</p>");
  });
  struct Case {
    std::string path;
    std::string error;  // after `Get "URL": `, the URL that gave the status
    int status;
    std::string body;
  };
  // The /old row follows a redirect to /gone, so its error must name /gone, the address that gave
  // the 404, and not the one asked for.
  const Case cases[] = {
      {"/gone", "\"" + server.Url("/gone") + "\": status 404 Not Found", 404, ""},
      {"/broken", "\"" + server.Url("/broken") + "\": status 500 Internal Server Error", 500, ""},
      {"/teapot", "\"" + server.Url("/teapot") + "\": status 418", 418, ""},
      {"/old", "\"" + server.Url("/gone") + "\": status 404 Not Found", 404, ""},
      {"/moved", "", 301, "<a>no location</a>"},
      {"/page", "", 200, "<p>page</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Page page = GetHtml(server.Url(c.path));
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.body, c.body);
    if (c.error.empty()) {
      EXPECT_FALSE(page.error) << page.error->text;
    } else {
      ASSERT_TRUE(page.error);
      EXPECT_EQ(page.error->text, "Get " + c.error);
    }
  }
  // The six fetches make seven requests, since /old takes two. One connection for all of them
  // shows that each error body was read to its end before the next request.
  EXPECT_EQ(server.Connections(), 1);
}

// A body that is no page fails as soon as its header arrives; a page without
// a Content-Type, or with one that is no media type at all, is read.
TEST(GetHtmlTest, ABodyThatIsNoPageIsAFailedFetch) {
  // A body of over 1 MiB behind a type that is refused; none of it may reach Page::body.
  const std::string pdf = "%PDF-1.7\n" + std::string(1 << 20, '\x01');
  HttpServer server([&](const HttpRequest& request) {
    HttpReply reply = HttpReply::Text(200, request.target == "/report.pdf" ? pdf : "<p>page</p>");
    // The tests rely on the reply's first field being its Content-Type. Mixed case and a parameter
    // are sent here, while the error text below expects the plain lower-case `application/pdf`.
    if (request.target == "/report.pdf") reply.headers[0].value = "Application/PDF; x=1";
    if (request.target == "/feed") reply.headers[0].value = "application/rss+xml";
    if (request.target == "/bare") reply.headers.clear();
    // Without a slash this is no media type, so it must not count as a refused one.
    if (request.target == "/odd") reply.headers[0].value = "html";
    return reply;
  });
  Page pdf_page = GetHtml(server.Url("/report.pdf"));
  ASSERT_TRUE(pdf_page.error);
  EXPECT_EQ(pdf_page.error->text,
            "Get \"" + server.Url("/report.pdf") + "\": not a page: application/pdf");
  EXPECT_EQ(pdf_page.body, "");
  // A second try would meet the same type, so this failure is final.
  EXPECT_FALSE(pdf_page.worth_retrying);
  for (const char* path : {"/feed", "/bare", "/odd"}) {
    Page page = GetHtml(server.Url(path));
    EXPECT_FALSE(page.error) << path;
    EXPECT_EQ(page.body, "<p>page</p>") << path;
  }
}

// What may pass on a second try: no answer at all, or a status that says
// "not now", with the wait the site asked for.
TEST(GetHtmlTest, TellsTheFailuresThatMayPass) {
  HttpServer server([](const HttpRequest& request) {
    // The path picks the status: `/503/wait` gives substr(1, 3) = `503`. Each path served here
    // must begin with three digits, or std::stoi throws.
    HttpReply reply = HttpReply::Text(std::stoi(request.target.substr(1, 3)), "<p>busy</p>");
    if (request.target.ends_with("/wait")) reply.headers.push_back({"Retry-After", "7"});
    return reply;
  });
  struct Case {
    std::string url;
    bool worth_retrying;
    std::optional<std::chrono::milliseconds> retry_after;
  };
  // A wait is expected only with a status worth retrying: /404/wait sends Retry-After too, yet
  // expects none. Among the 5xx statuses 501 is final. The free port has no listener, so that
  // fetch gets no answer and may be retried; an empty URL or a foreign scheme fails the same way
  // every time.
  const Case cases[] = {
      {server.Url("/503/wait"), true, std::chrono::seconds(7)},
      {server.Url("/429"), true, std::nullopt},
      {server.Url("/408"), true, std::nullopt},
      {server.Url("/425"), true, std::nullopt},
      {server.Url("/500"), true, std::nullopt},
      {server.Url("/502"), true, std::nullopt},
      {server.Url("/504/wait"), true, std::chrono::seconds(7)},
      {server.Url("/404/wait"), false, std::nullopt},
      {server.Url("/410"), false, std::nullopt},
      {server.Url("/501"), false, std::nullopt},
      {"http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/", true, std::nullopt},
      {"", false, std::nullopt},
      {"ftp://example.com/", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Page page = GetHtml(c.url);
    // Every row is a failed fetch, the retryable ones included; they differ only in whether
    // another try is offered.
    ASSERT_TRUE(page.error);
    EXPECT_EQ(page.worth_retrying, c.worth_retrying);
    EXPECT_EQ(page.retry_after, c.retry_after);
    // The retry helper must agree with the flag: it gives a wait for pages worth retrying and none
    // for the others.
    EXPECT_EQ(FetchRetryWait(page, 1, 0).has_value(), c.worth_retrying);
  }
}

// The charset of the page is the final response's: not that of a redirect on
// the way, and none when the final response has no Content-Type.
TEST(GetHtmlTest, KeepsTheFinalResponsesContentType) {
  HttpServer server([](const HttpRequest& request) {
    if (request.target == "/old") {
      HttpReply reply = HttpReply::Redirect(302, "/new");
      // A charset of its own on the redirect, so that keeping the wrong response's type shows up
      // as big5 instead of GBK.
      reply.headers[0].value = "text/html; charset=big5";
      return reply;
    }
    HttpReply reply = HttpReply::Text(200, "page");
    if (request.target == "/new") {
      reply.headers[0].value = "text/html; charset=GBK";
    } else {
      reply.headers.clear();
    }
    return reply;
  });
  EXPECT_EQ(GetHtml(server.Url("/old")).content_type, "text/html; charset=GBK");
  // Fetched after /old, so a content type left over from an earlier fetch would show here.
  const Page bare = GetHtml(server.Url("/bare"));
  EXPECT_EQ(bare.body, "page");
  EXPECT_EQ(bare.content_type, "");
}

// GetHtml() takes no connection or client, so one accepted connection for two calls means that it
// keeps the connection open between them.
TEST(GetHtmlTest, ConsecutiveFetchesShareOneConnection) {
  HttpServer server([](const HttpRequest&) { return HttpReply::Text(200, "page"); });
  EXPECT_EQ(GetHtml(server.Url("/1")).body, "page");
  EXPECT_EQ(GetHtml(server.Url("/2")).body, "page");
  EXPECT_EQ(server.Connections(), 1);
}

TEST(GetHtmlTest, FailuresCarryTheirText) {
  HttpServer server([](const HttpRequest&) {
    // The header promises 50 bytes but only the 9 of `<html>cut` follow before Raw() closes the
    // connection, so the body ends early.
    return HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<html>cut");
  });
  Page cut = GetHtml(server.Url("/"));
  // What arrived before the cut is kept beside the error, so a body that is not empty does not
  // mean success.
  EXPECT_EQ(cut.body, "<html>cut");
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(cut.error->text, "Get \"" + server.Url("/") + "\": unexpected EOF");

  // None of these has a scheme that can be fetched. The error quotes the URL exactly as given,
  // leading space included, and names the scheme only where one can be read: `mailto` for the
  // third, an empty one for the rest.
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
    ASSERT_TRUE(page.error) << url;
    EXPECT_EQ(page.error->text, text) << url;
  }
}

}  // namespace
}  // namespace util
