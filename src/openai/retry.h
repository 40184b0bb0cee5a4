// When to send a failed chat request again.
//
// Only a failure that may pass is sent again, after the wait of
// net/retry.h: what the service asked for (retry-after-ms, Retry-After) when
// it is at most 60 s, else the backoff.
#ifndef NEWSBRIEF_OPENAI_RETRY_H_
#define NEWSBRIEF_OPENAI_RETRY_H_

#include <chrono>
#include <optional>

#include "openai/client.h"

namespace openai {

// The wait before retry number `retry` (1 for the first) of a request that
// failed with `failure`, or nothing when it is not to be sent again. `jitter`
// is a number in [0, 1) that spreads the waits of many clients.
std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure& failure, int retry,
                                                   double jitter);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_RETRY_H_
