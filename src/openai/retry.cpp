#include "openai/retry.h"

#include <algorithm>

namespace openai {

std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure& failure, int retry,
                                                   double jitter) {
  using std::chrono::milliseconds;
  if (!failure.may_pass || retry < 1) return std::nullopt;
  if (failure.retry_after && failure.retry_after->count() > 0 &&
      *failure.retry_after <= kLongestAskedWait) {
    return *failure.retry_after;
  }
  // 0.5 s doubled for each retry after the first; from the fifth on it is 8 s.
  const int doublings = std::min(retry - 1, 4);
  const milliseconds backoff = std::min(kFirstBackoff * (1 << doublings), kLongestBackoff);
  jitter = std::clamp(jitter, 0.0, 1.0);
  return milliseconds(
      static_cast<long long>(static_cast<double>(backoff.count()) * (1.0 - 0.25 * jitter)));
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
