// When a failed chat request is sent again.
#include "openai/retry.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace openai {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A failure that may be sent again; only the wait asked for by the service varies.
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
  // The backoff is 500 ms for retry 1 and doubles up to 8000 ms. Jitter takes off up to a quarter
  // of it: 500 * (1 - 0.5 / 4) = 437.5 gives 437, and 8000 * (1 - 0.999 / 4) gives 6002. A wait
  // asked for is used unchanged when it is above 0 and at most 60 s; 60001 ms falls back to the
  // backoff. A failure that may not pass gives no wait, even when it asks for 1 s.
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
    // An empty result means no retry, which differs from a wait of zero.
    EXPECT_EQ(RetryWait(c.failure, c.retry, c.jitter), c.wait);
  }
}

}  // namespace
}  // namespace openai
