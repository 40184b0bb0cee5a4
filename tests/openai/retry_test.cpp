// When a failed chat request is sent again, and the waits services ask for.
#include "openai/retry.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "openai/retry_after.h"

namespace openai {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

ChatFailure MayPass(std::optional<milliseconds> retry_after = std::nullopt) {
  return ChatFailure{"error", FailureKind::kService, 503, true, retry_after};
}

TEST(RetryWaitTest, WaitsWhatTheServiceAsksOrBacksOffWithJitter) {
  struct Case {
    const char* name;
    ChatFailure failure;
    int retry;
    double jitter;
    std::optional<milliseconds> wait;
  };
  const Case cases[] = {
      {"may not pass", ChatFailure{"error", FailureKind::kRequest, 400, false, seconds(1)}, 1, 0,
       std::nullopt},
      {"may not pass, about the service",
       ChatFailure{"error", FailureKind::kService, 401, false, std::nullopt}, 1, 0, std::nullopt},
      {"no retry zero", MayPass(), 0, 0, std::nullopt},
      {"first backoff", MayPass(), 1, 0, milliseconds(500)},
      {"second", MayPass(), 2, 0, milliseconds(1000)},
      {"third", MayPass(), 3, 0, milliseconds(2000)},
      {"fourth", MayPass(), 4, 0, milliseconds(4000)},
      {"fifth reaches the longest", MayPass(), 5, 0, milliseconds(8000)},
      {"sixth stays there", MayPass(), 6, 0, milliseconds(8000)},
      {"far on stays there", MayPass(), 1000, 0, milliseconds(8000)},
      {"jitter shortens by up to a quarter", MayPass(), 1, 0.5, milliseconds(437)},
      {"jitter near one", MayPass(), 5, 0.999, milliseconds(6002)},
      {"asked for", MayPass(milliseconds(1500)), 1, 0.9, milliseconds(1500)},
      {"asked for, no jitter on it", MayPass(seconds(20)), 3, 0.5, seconds(20)},
      {"asked for the longest", MayPass(seconds(60)), 1, 0, seconds(60)},
      {"asked for longer: backoff", MayPass(milliseconds(60001)), 2, 0, milliseconds(1000)},
      {"asked for nothing: backoff", MayPass(milliseconds(0)), 1, 0, milliseconds(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RetryWait(c.failure, c.retry, c.jitter), c.wait);
  }
}

TEST(RetryWaitTest, NoWaitThatLeavesTooLittleOfTheTimeLeft) {
  EXPECT_EQ(RetryWaitWithin(MayPass(seconds(20)), 1, 0, seconds(60), seconds(30)), seconds(20));
  EXPECT_EQ(RetryWaitWithin(MayPass(seconds(40)), 1, 0, seconds(60), seconds(30)), std::nullopt);
  EXPECT_EQ(RetryWaitWithin(MayPass(), 1, 0, milliseconds(400), milliseconds(0)), std::nullopt);
}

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

}  // namespace
}  // namespace openai
