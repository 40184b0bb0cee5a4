// A piece of work run in a child process of its own, under limits, so that
// whatever the work does (crash, run out of memory, loop) the caller goes on.
//
// The child is a fork of the caller: it sees the caller's memory as it was
// at Start(), runs the work, writes the bytes the work returns to a pipe and
// exits. The caller reads them as they come, from its own event loop (fd()
// and OnReadable()) or by waiting (Wait()).
#ifndef NEWSBRIEF_BASE_CHILD_TASK_H_
#define NEWSBRIEF_BASE_CHILD_TASK_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace base {

struct ChildLimits {
  size_t memory_bytes = size_t{1} << 30;       // memory the child may take beyond the caller's
  std::chrono::seconds cpu{20};                // processor time of the child
  std::chrono::milliseconds wall{60000};       // from Start() to the last byte
  size_t max_output_bytes = size_t{64} << 20;  // what the work may hand back
};

class ChildTask {
 public:
  // Forks a child that runs `work` under `limits`.
  static Result<std::unique_ptr<ChildTask>> Start(const std::function<std::string()>& work,
                                                  const ChildLimits& limits);
  ~ChildTask();

  // The descriptor to wait on for reading; -1 once all output is in.
  int fd() const;
  // Reads what the child has written so far; call when fd() is readable.
  void OnReadable();
  // All output is in (or the child is gone).
  bool done() const;
  // When the child is given up if not done by then.
  std::chrono::steady_clock::time_point deadline() const;

  // Reaps the child, killing it first if it is not done: the bytes its work
  // returned, or an error saying why there are none ("killed by signal 9",
  // "over its memory limit", "ran out of time", ...).
  Result<std::string> Finish();

  // Start() and Finish(), waiting in between.
  static Result<std::string> Run(const std::function<std::string()>& work,
                                 const ChildLimits& limits);

 private:
  ChildTask() = default;
  std::string output_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace base

#endif  // NEWSBRIEF_BASE_CHILD_TASK_H_
