// The chat service's rate limit, shared by the records of a pass: once the
// service asked for a pause (429), no chat request starts before it ends, so
// that the other records do not run into it too.
#ifndef NEWSBRIEF_PASS_RATE_LIMIT_GATE_H_
#define NEWSBRIEF_PASS_RATE_LIMIT_GATE_H_

#include <algorithm>
#include <chrono>

class RateLimitGate {
 public:
  using Clock = std::chrono::steady_clock;

  // No request starts before `at` (a later pause already asked for stands).
  void CloseUntil(Clock::time_point at) { opens_at_ = std::max(opens_at_, at); }
  bool closed(Clock::time_point now) const { return now < opens_at_; }
  Clock::time_point OpensAt() const { return opens_at_; }

 private:
  Clock::time_point opens_at_{};
};

#endif  // NEWSBRIEF_PASS_RATE_LIMIT_GATE_H_
