#include "net/retry.h"

#include <algorithm>

namespace net {

bool StatusSaysNotNow(int status) {
  switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
      return true;
  }
  return false;
}

std::chrono::milliseconds RetryWait(std::optional<std::chrono::milliseconds> asked, int retry,
                                    double jitter) {
  using std::chrono::milliseconds;
  if (asked && asked->count() > 0 && *asked <= kLongestAskedWait) return *asked;
  // 0.5 s doubled for each retry after the first; from the fifth on it is 8 s.
  const int doublings = std::clamp(retry - 1, 0, 4);
  const milliseconds backoff = std::min(kFirstBackoff * (1 << doublings), kLongestBackoff);
  jitter = std::clamp(jitter, 0.0, 1.0);
  return milliseconds(
      static_cast<long long>(static_cast<double>(backoff.count()) * (1.0 - 0.25 * jitter)));
}

}  // namespace net
