// A piece of work run in a child process of its own, under limits, so that
// whatever the work does (crash, run out of memory, loop) the caller goes on.
//
// The child is a fork of the caller: it sees the caller's memory as it was
// at Start(), runs the work, writes the bytes the work returns to a pipe and
// exits. The caller reads them as they come, from its own event loop (fd()
// and OnReadable()) or by waiting (Wait(), Run()).
//
// The child never runs exit handlers, destructors or stdio flushes, and
// touches none of the caller's descriptors but its own end of the pipe, so
// the caller's database and HTTP connections stay as they were.
#ifndef NEWSBRIEF_BASE_CHILD_TASK_H_
#define NEWSBRIEF_BASE_CHILD_TASK_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace base {

struct ChildLimits {
  size_t memory_bytes = size_t{1} << 30;  // memory the child may take beyond the caller's
  std::chrono::seconds cpu{20};           // processor time of the child
  // Time for the work, from Start() to its first byte of output; after
  // that, the longest pause in writing the rest while the caller reads.
  std::chrono::milliseconds wall{3 * cpu};
  size_t max_output_bytes = size_t{64} << 20;  // what the work may hand back
};

class ChildTask {
 public:
  // Forks a child that runs `work` under `limits`. Fails only when no pipe or
  // process can be made.
  static Result<std::unique_ptr<ChildTask>> Start(const std::function<std::string()>& work,
                                                  const ChildLimits& limits);
  // Kills and reaps the child if Finish() has not: no child outlives its task.
  ~ChildTask();
  ChildTask(const ChildTask&) = delete;
  ChildTask& operator=(const ChildTask&) = delete;

  // The descriptor to wait on for reading; -1 once all output is in.
  int fd() const;
  // Reads what the child has written so far; call when fd() is readable.
  void OnReadable();
  // All output is in (or the child is gone).
  bool done() const;
  // When the child is given up if not done by then; judge it only after
  // OnReadable(), which moves the deadline on while output flows.
  std::chrono::steady_clock::time_point deadline() const;

  // Reaps the child, killing it first if it is not done: the bytes its work
  // returned, or an error saying why there are none ("killed by signal 11
  // (Segmentation fault)", "over its memory limit of 64 MiB", "ran out of
  // time after 60 s", ...).
  Result<std::string> Finish();

  // Reads the output until it is all in or the deadline has passed, then
  // Finish().
  Result<std::string> Wait();

  // Start() and Wait().
  static Result<std::string> Run(const std::function<std::string()>& work,
                                 const ChildLimits& limits);

 private:
  ChildTask() = default;
  void ReadAvailable();
  void CloseFd();
  void Kill();
  void GiveUpOnOverflow();
  // Waits for the child to end; its status and processor time.
  void Reap();
  Result<std::string> Outcome();

  ChildLimits limits_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int pidfd_ = -1;  // readable once the child has ended; -1 where unsupported
  bool reaped_ = false;
  bool killed_ = false;    // by this task: out of time, or given up
  bool overflow_ = false;  // more output than allowed came in
  bool timed_out_ = false;
  int status_ = 0;
  std::chrono::microseconds cpu_used_{0};
  uint64_t expected_ = 0;  // the output's size, sent first
  size_t header_read_ = 0;
  size_t received_ = 0;
  std::string output_;
  std::chrono::steady_clock::time_point deadline_;
};

// Whether ChildLimits::memory_bytes is enforced in this build: not under
// AddressSanitizer, whose reserved shadow memory makes an address-space
// limit meaningless.
bool MemoryLimitApplies();

}  // namespace base

#endif  // NEWSBRIEF_BASE_CHILD_TASK_H_
