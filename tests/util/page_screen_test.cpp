// Which final responses the page fetcher reads as pages: the status and
// media-type rules.
#include "util/page_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace util {
namespace {

// Calls ScreenPage on responses built by hand, with no server or connection, so each row tests
// only the decision made from the status and the Content-Type.
TEST(ScreenPageTest, ErrorStatusesAndTypesThatAreNoPageAreTurnedDown) {
  struct Case {
    int status;
    std::optional<std::string> content_type;  // nullopt: no such field
    std::optional<std::string> cause;         // nullopt: read as a page
    // Compared only for refused responses. True in the rows refused for their status, whose body
    // is to be read to its end, and false in those refused for their type.
    bool drained = false;
  };
  // The status is judged before the type: a 404 with application/pdf gives the status as its
  // cause. A "+xml" ending is not enough to make a page: application/rss+xml passes, while
  // image/svg+xml and application/+xml do not. A long type is cut to 100 characters in the cause,
  // here "x/" and 98 of the 300 letters, followed by "...".
  const Case cases[] = {
      // Statuses: from 400 up, whatever the body's type.
      {200, "text/html", std::nullopt},
      {204, std::nullopt, std::nullopt},
      {301, "text/html", std::nullopt},
      {399, "text/html", std::nullopt},
      {400, "text/html", "status 400 Bad Request", true},
      {404, "text/html; charset=utf-8", "status 404 Not Found", true},
      {404, "application/pdf", "status 404 Not Found", true},
      {410, std::nullopt, "status 410 Gone", true},
      {429, "text/html", "status 429 Too Many Requests", true},
      {451, "text/html", "status 451 Unavailable For Legal Reasons", true},
      {499, "text/html", "status 499", true},
      {503, "text/html", "status 503 Service Unavailable", true},
      {599, "text/html", "status 599", true},
      {600, "text/html", "status 600", true},
      // Page types, compared without case, parameters ignored.
      {200, "text/html; charset=gbk", std::nullopt},
      {200, "TEXT/HTML", std::nullopt},
      {200, " text/html ;charset=utf-8", std::nullopt},
      {200, "text/plain", std::nullopt},
      {200, "application/xhtml+xml", std::nullopt},
      {200, "text/xml", std::nullopt},
      {200, "application/xml", std::nullopt},
      {200, "application/rss+xml", std::nullopt},
      {200, "Application/Atom+XML; charset=utf-8", std::nullopt},
      // Declared types that are no page.
      {200, "application/pdf", "not a page: application/pdf"},
      {200, "image/jpeg", "not a page: image/jpeg"},
      {200, "application/zip", "not a page: application/zip"},
      {200, "Application/Octet-Stream; name=a.html", "not a page: application/octet-stream"},
      {200, "application/json", "not a page: application/json"},
      {200, "text/css", "not a page: text/css"},
      {200, "image/svg+xml", "not a page: image/svg+xml"},
      {200, "application/+xml", "not a page: application/+xml"},
      {200, "application/xml+json", "not a page: application/xml+json"},
      {200, "text/html+xml", "not a page: text/html+xml"},
      {200, "*/*", "not a page: */*"},
      {200, "x/" + std::string(300, 'a'), "not a page: x/" + std::string(98, 'a') + "..."},
      // No valid media type declared: read as without one.
      {200, "", std::nullopt},
      {200, "html", std::nullopt},
      {200, "text/", std::nullopt},
      {200, "/html", std::nullopt},
      {200, "text/html, application/pdf", std::nullopt},
      {200, "application/pdf\x1b[31m", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.content_type.value_or("(none)"));
    net::Response response;
    response.status = c.status;
    // Adds the field only when the row has one, so an absent Content-Type and an empty one are
    // tested as separate cases.
    if (c.content_type) response.headers.push_back({"Content-Type", *c.content_type});
    std::optional<net::Refusal> refusal = ScreenPage(response);
    // Has to be an ASSERT: it ends the test on a mismatch, so that *c.cause below is read only
    // when it holds a value.
    ASSERT_EQ(refusal.has_value(), c.cause.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->cause, *c.cause);
    EXPECT_EQ(refusal->drain_body, c.drained);
  }
}

}  // namespace
}  // namespace util
