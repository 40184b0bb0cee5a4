/*
 * Passes one job at a time to a thread started on first use, and its outcome back through an
 * eventfd. Start() posts the job under the mutex, Loop() runs it unlocked and writes the eventfd,
 * and Collect() then calls `done` on the caller's thread. Start() must not come again before that,
 * as it would overwrite `done_`.
 */
#include "pass/save_thread.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

SaveThread::SaveThread() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SaveThread::~SaveThread() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  work_ready_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) close(wake_);
}

void SaveThread::Start(std::function<Outcome()> saves, std::function<void(Outcome)> done) {
  if (wake_ >= 0 && !thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      // No thread to be had: the saves run on the loop, as they can.
    }
  }
  if (!thread_.joinable()) {
    done(saves());
    return;
  }
  done_ = std::move(done);
  {
    std::lock_guard lock(mutex_);
    work_ = std::move(saves);
  }
  work_ready_.notify_one();
}

int SaveThread::fd() const { return done_ ? wake_ : -1; }

void SaveThread::Collect() {
  uint64_t count;
  // Resets the eventfd's count to zero; otherwise it would stay readable.
  [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
  std::optional<Outcome> outcome;
  {
    std::lock_guard lock(mutex_);
    outcome.swap(outcome_);
  }
  if (!outcome || !done_) return;
  // Moved out and cleared before the call, so that `done` may itself Start() the next save.
  std::function<void(Outcome)> done = std::move(done_);
  done_ = nullptr;
  done(std::move(*outcome));
}

void SaveThread::Loop() {
  // The stop signals go to the loop's thread, whose poll they end.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return quit_ || work_; });
    // Work already posted still runs after quit_ is set; the thread ends once none is left.
    if (!work_) return;
    std::function<Outcome()> work = std::move(work_);
    work_ = nullptr;
    lock.unlock();
    Outcome outcome = work();
    lock.lock();
    outcome_ = std::move(outcome);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
  }
}
