// A way to stop the article search part way: the caller's test (time spent,
// say) is asked now and then, and the search unwinds when it says so.
#ifndef NEWSBRIEF_ARTICLE_GIVE_UP_H_
#define NEWSBRIEF_ARTICLE_GIVE_UP_H_

#include <cstdint>
#include <functional>

namespace article {

// Thrown by GiveUpPoll, caught where the search started.
struct GaveUp {};

class GiveUpPoll {
 public:
  // `give_up` may be empty: then the search never stops.
  explicit GiveUpPoll(const std::function<bool()>& give_up) : give_up_(give_up) {}

  // For each step of a long loop: asks once every kSteps calls.
  void Step() {
    if (++steps_ % kSteps == 0) Now();
  }
  // Asks at once.
  void Now() const {
    if (give_up_ && give_up_()) throw GaveUp{};
  }

 private:
  static constexpr std::uint32_t kSteps = 1 << 14;
  const std::function<bool()>& give_up_;
  std::uint32_t steps_ = 0;
};

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_GIVE_UP_H_
