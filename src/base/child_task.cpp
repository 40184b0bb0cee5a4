// For now the work runs in the caller's own process; the interface is the one
// a forked child will serve.
#include "base/child_task.h"

namespace base {

Result<std::unique_ptr<ChildTask>> ChildTask::Start(const std::function<std::string()>& work,
                                                    const ChildLimits& limits) {
  std::unique_ptr<ChildTask> task(new ChildTask());
  task->deadline_ = std::chrono::steady_clock::now() + limits.wall;
  task->output_ = work();
  return task;
}

ChildTask::~ChildTask() = default;

int ChildTask::fd() const { return -1; }
void ChildTask::OnReadable() {}
bool ChildTask::done() const { return true; }
std::chrono::steady_clock::time_point ChildTask::deadline() const { return deadline_; }
Result<std::string> ChildTask::Finish() { return std::move(output_); }

Result<std::string> ChildTask::Run(const std::function<std::string()>& work,
                                   const ChildLimits& limits) {
  Result<std::unique_ptr<ChildTask>> task = Start(work, limits);
  if (!task) return task.error();
  return (*task)->Finish();
}

}  // namespace base
