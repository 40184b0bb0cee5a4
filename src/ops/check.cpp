#include "ops/check.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/output.h"
#include "ops/check_steps.h"

namespace ops {
namespace {

// Steps with a bound of their own (the chat service's request) get a few
// seconds more, so that their own error text comes first.
constexpr std::chrono::seconds kGrace{5};

// One step on a thread of its own, with what it may change. A step that runs
// out of time is left to itself with its share: the connection it holds (or
// was making) is not used again.
struct StepRun {
  explicit StepRun(const Settings& settings) : state{settings, nullptr} {}

  CheckState state;
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<CheckOutcome> outcome;
};

}  // namespace

int RunCheck(const Settings& settings) {
  const std::vector<CheckStep> steps = CheckSteps(settings);
  std::unique_ptr<db::Connection> connection;
  bool failed = false;
  bool abandoned = false;
  for (const CheckStep& step : steps) {
    auto run = std::make_shared<StepRun>(settings);
    run->state.connection = std::move(connection);
    std::thread thread([run, check = step.run] {
      CheckOutcome outcome = check(run->state);
      std::lock_guard<std::mutex> lock(run->mutex);
      run->outcome = std::move(outcome);
      run->ended.notify_all();
    });

    bool in_time = false;
    {
      std::unique_lock<std::mutex> lock(run->mutex);
      in_time =
          run->ended.wait_for(lock, kCheckBound + kGrace, [&] { return run->outcome.has_value(); });
    }
    CheckOutcome outcome;
    if (in_time) {
      // Joined, so that nothing of the step outlives the check.
      thread.join();
      outcome = std::move(*run->outcome);
      connection = std::move(run->state.connection);
    } else {
      thread.detach();
      outcome =
          CheckOutcome::Fail("no answer within " + std::to_string(kCheckBound.count()) + " s");
      abandoned = true;
    }
    failed = failed || outcome.verdict == CheckOutcome::Verdict::kFail;
    base::WriteStdout(CheckLine(step.name, outcome));
  }
  const int status = failed ? 1 : 0;
  // A step still waiting on its thread must not meet the process's exit
  // handlers; the lines are written already (unbuffered).
  if (abandoned) std::_Exit(status);
  return status;
}

}  // namespace ops
