// Time left until a point on the steady clock.
#ifndef NEWSBRIEF_BASE_TIME_LEFT_H_
#define NEWSBRIEF_BASE_TIME_LEFT_H_

#include <algorithm>
#include <chrono>

namespace base {

// Whole milliseconds from `now` until `at`, rounded up (a wait that ends a
// little early would only wake to wait again), none once `at` has passed.
inline std::chrono::milliseconds MillisecondsUntil(std::chrono::steady_clock::time_point at,
                                                   std::chrono::steady_clock::time_point now) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(at - now));
}

}  // namespace base

#endif  // NEWSBRIEF_BASE_TIME_LEFT_H_
