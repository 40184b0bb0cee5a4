// When to send a failed chat request again.
//
// Only a failure that may pass is sent again. Retry n (1 for the first)
// waits what the service asked for, when it asked for more than nothing and
// at most kLongestAskedWait; otherwise an exponential backoff of 0.5 s
// doubling up to 8 s (0.5, 1, 2, 4, 8, 8, ...) shortened by up to a quarter
// at random: backoff * (1 - 0.25 * jitter). This is how the official OpenAI
// clients wait; like them, a longer wait asked for (a quota that returns in
// an hour, say) is not waited out but met with the backoff, so no wait here
// is longer than 60 s.
#ifndef NEWSBRIEF_OPENAI_RETRY_H_
#define NEWSBRIEF_OPENAI_RETRY_H_

#include <chrono>
#include <optional>

#include "openai/client.h"

namespace openai {

inline constexpr std::chrono::milliseconds kFirstBackoff{500};
inline constexpr std::chrono::milliseconds kLongestBackoff{8000};
inline constexpr std::chrono::milliseconds kLongestAskedWait{60000};

// The wait before retry number `retry` (1 for the first) of a request that
// failed with `failure`, or nothing when it is not to be sent again. `jitter`
// is a number in [0, 1) that spreads the waits of many clients.
std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure& failure, int retry,
                                                   double jitter);

// RetryWait(), and nothing as well when the wait would not end at least
// `needed` before `left` runs out (a request has no time for its answer
// after a wait that uses up its time bound).
std::optional<std::chrono::milliseconds> RetryWaitWithin(const ChatFailure& failure, int retry,
                                                         double jitter,
                                                         std::chrono::milliseconds left,
                                                         std::chrono::milliseconds needed);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_RETRY_H_
