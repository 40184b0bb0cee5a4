/*
 * Turns away failures not worth retrying and retry numbers below 1, then leaves the wait to
 * net::RetryWait.
 */
#include "openai/retry.h"

#include "net/retry.h"

namespace openai {

std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure& failure, int retry,
                                                   double jitter) {
  if (!failure.worth_retrying || retry < 1) return std::nullopt;
  return net::RetryWait(failure.retry_after, retry, jitter);
}

}  // namespace openai
