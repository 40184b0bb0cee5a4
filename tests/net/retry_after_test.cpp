// The waits peers ask for: retry-after-ms, Retry-After in seconds or as an
// HTTP date.
#include "net/retry_after.h"

#include <chrono>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace net {
namespace {

// A fixed "now" of 08:00:00 UTC on 20 Dec 2026, passed to both parsers so that expected waits can
// be worked out by hand: a date of 08:00:30 that day is 30 s ahead, hence 30000 ms.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + std::chrono::hours(8);

std::chrono::system_clock::time_point At(int y, unsigned m, unsigned d, int h, int min, int s) {
  return std::chrono::sys_days(std::chrono::year(y) / m / d) + std::chrono::hours(h) +
         std::chrono::minutes(min) + std::chrono::seconds(s);
}

TEST(HttpDateTest, ReadsTheThreeFormsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<std::chrono::system_clock::time_point> time;
  };
  // Two-digit years take their century from kNow. 73 is read as 2073, 47 years ahead, but 77 as
  // 1977, because 2077 would lie 51 years ahead. The nullopt rows hold the limits: hour 24, a zone
  // other than GMT, a one-digit day in the comma form, 29 Feb outside a leap year, and text after
  // the date.
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37)},
      {"Sunday, 06-Nov-94 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37)},
      {"Sun Nov  6 08:49:37 1994", At(1994, 11, 6, 8, 49, 37)},
      {"Sun Nov 16 08:49:37 1994", At(1994, 11, 16, 8, 49, 37)},
      {"  Sun, 20 Dec 2026 08:00:30 GMT ", At(2026, 12, 20, 8, 0, 30)},
      {"Wednesday, 20-Dec-73 08:00:00 GMT", At(2073, 12, 20, 8, 0, 0)},
      {"Wednesday, 20-Dec-77 08:00:00 GMT", At(1977, 12, 20, 8, 0, 0)},
      {"Thu, 29 Feb 2024 00:00:00 GMT", At(2024, 2, 29, 0, 0, 0)},
      {"Thu, 29 Feb 2023 00:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHttpDate(c.text, kNow), c.time);
  }
}

TEST(ReadRetryAfterTest, SecondsDatesAndMilliseconds) {
  using std::chrono::milliseconds;
  struct Case {
    std::vector<Header> fields;
    std::optional<milliseconds> wait;
  };
  // A date already past gives a wait of zero, while a value that can't be used gives none at all;
  // 86401 is one second over a day and counts as unusable. A readable retry-after-ms wins over
  // Retry-After (250 against 3 s), and an unreadable one gives way to it.
  const Case cases[] = {
      {{{"Retry-After", "1"}}, milliseconds(1000)},
      {{{"retry-after", " 0.5 "}}, milliseconds(500)},
      {{{"Retry-After", "0"}}, milliseconds(0)},
      {{{"Retry-After", "Sun, 20 Dec 2026 08:00:30 GMT"}}, milliseconds(30000)},
      {{{"Retry-After", "Sun, 20 Dec 2026 07:59:00 GMT"}}, milliseconds(0)},
      {{{"Retry-After", "86401"}}, std::nullopt},
      {{{"Retry-After", "-1"}}, std::nullopt},
      {{{"Retry-After", "soon"}}, std::nullopt},
      // Past what the clock holds: read as no date rather than overflowing.
      {{{"Retry-After", "Sun, 06 Nov 9194 08:49:37 GMT"}}, std::nullopt},
      {{{"Retry-After", "Sat, 01 Jan 1600 00:00:00 GMT"}}, std::nullopt},
      {{{"Retry-After", ""}}, std::nullopt},
      {{}, std::nullopt},
      {{{"retry-after-ms", "250"}, {"Retry-After", "3"}}, milliseconds(250)},
      {{{"retry-after-ms", "x"}, {"Retry-After", "3"}}, milliseconds(3000)},
  };
  for (const Case& c : cases) {
    Response response;
    response.status = 503;
    response.headers = c.fields;
    // The failure message shows the last field's value; the empty() test comes first because
    // back() on an empty vector is undefined.
    EXPECT_EQ(ReadRetryAfter(response, kNow), c.wait)
        << (c.fields.empty() ? "(none)" : c.fields.back().value);
  }
}

}  // namespace
}  // namespace net
