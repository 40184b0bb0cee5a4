#include "openai/retry.h"

#include "net/retry.h"

namespace openai {

std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure& failure, int retry,
                                                   double jitter) {
  if (!failure.may_pass || retry < 1) return std::nullopt;
  return net::RetryWait(failure.retry_after, retry, jitter);
}

std::optional<std::chrono::milliseconds> RetryWaitWithin(const ChatFailure& failure, int retry,
                                                         double jitter,
                                                         std::chrono::milliseconds left,
                                                         std::chrono::milliseconds needed) {
  std::optional<std::chrono::milliseconds> wait = RetryWait(failure, retry, jitter);
  if (!wait || *wait + needed > left) return std::nullopt;
  return wait;
}

}  // namespace openai
