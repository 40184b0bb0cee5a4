#include "ops/check.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/output.h"
#include "ops/check_steps.h"

namespace ops {
namespace {

// Ends the check when one step runs out of time: a connect or a query that
// never answers cannot hold it. Only one step runs at a time.
class Watchdog {
 public:
  explicit Watchdog(const std::vector<CheckStep>& steps) : steps_(steps) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Begin(size_t step) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = step;
    running_ = true;
    changed_.notify_all();
  }
  // Prints the step's line, unless its time ran out first.
  void End(const CheckOutcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    base::WriteStdout(CheckLine(steps_[step_].name, outcome));
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_) {
      if (!running_) {
        changed_.wait(lock);
        continue;
      }
      const size_t step = step_;
      if (changed_.wait_for(lock, kCheckBound,
                            [&] { return ended_ || !running_ || step_ != step; })) {
        continue;
      }
      base::WriteStdout(CheckLine(
          steps_[step].name,
          CheckOutcome::Fail("no answer within " + std::to_string(kCheckBound.count()) + " s")));
      for (size_t i = step + 1; i < steps_.size(); ++i) {
        base::WriteStdout(CheckLine(steps_[i].name,
                                    CheckOutcome::NotChecked("an earlier check ran out of time")));
      }
      std::_Exit(1);
    }
  }

  const std::vector<CheckStep>& steps_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t step_ = 0;
  bool running_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace

int RunCheck(const Settings& settings) {
  const std::vector<CheckStep> steps = CheckSteps(settings);
  CheckState state{settings, nullptr};
  bool failed = false;
  Watchdog watchdog(steps);
  for (size_t i = 0; i < steps.size(); ++i) {
    watchdog.Begin(i);
    CheckOutcome outcome = steps[i].run(state);
    failed = failed || outcome.verdict == CheckOutcome::Verdict::kFail;
    watchdog.End(outcome);
  }
  return failed ? 1 : 0;
}

}  // namespace ops
