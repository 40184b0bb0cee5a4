// fork() without exec: the child reads the work's input from its copy-on-write
// view of the caller's memory, so nothing is sent to it, and only the result
// comes back over a pipe.
//
// After fork() only the forking thread exists in the child. Whatever other
// threads held (libcurl's resolver threads, say) is never touched there: the
// work only allocates, and glibc's malloc is made usable in the child by its
// own fork handlers. The child ends with _exit(), so no atexit handler,
// static destructor or stdio flush of the caller's runs twice.
#include "base/child_task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include "base/sanitizer.h"

namespace base {
namespace {

// How the child says why it gave no output, by its exit status.
constexpr int kOutOfMemory = 120;     // the work threw std::bad_alloc
constexpr int kOutputTooLarge = 121;  // more than max_output_bytes
constexpr int kThrew = 122;           // another exception; its what() is the output
constexpr int kWriteFailed = 123;     // the pipe would not take the output
constexpr size_t kMaxThrownText = 200;

// The longest one poll waits, so that it fits poll's int of milliseconds
// (about 12 days): a deadline further off is polled for again.
constexpr std::chrono::milliseconds kLongestPoll(1 << 30);
// Where no pidfd tells when a child has ended, Reap() sleeps between looks:
// a child that closed its pipe usually ends within microseconds, so the
// first pause is short, and the pauses double up to a bound that keeps a
// lingering child from costing the job more than a look every 5 ms.
constexpr std::chrono::microseconds kFirstReapPause(50);
constexpr std::chrono::microseconds kLongestReapPause(5000);

// The caller's address-space size in bytes, from /proc/self/statm; 0 when it
// cannot be read.
// Reads only with calls that are safe between fork() and exec in a process
// that had other threads, so the child can take its own measure.
size_t AddressSpaceBytes(size_t page_size) {
  int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  size_t pages = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<size_t>(text[i] - '0');
  }
  return pages * page_size;
}

// Lowers a limit to `value` (never above the hard limit already in force).
void LowerLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit now{};
  if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, now.rlim_max);
    soft = std::min(soft, hard);
  }
  rlimit wanted{soft, hard};
  setrlimit(resource, &wanted);
}

bool WriteAll(int fd, const char* data, size_t size) {
  // The size goes first, so that the caller takes one buffer of the right
  // size: each page it writes after a fork costs a fault, so it should write
  // few.
  uint64_t header = size;
  if (write(fd, &header, sizeof header) != sizeof header) return false;
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The child's whole life: limits, the work, its bytes into `out`, _exit().
[[noreturn]] void RunChild(const std::function<std::string()>& work, const ChildLimits& limits,
                           int out, size_t page_size, pid_t parent) {
  // Dies with the caller, so that no child outlives a killed job. (The
  // signal comes when the thread that forked ends: fork from a thread that
  // outlives its tasks.)
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kWriteFailed);

  // The caller may ignore SIGPIPE or block signals; the child must die of a
  // gone reader and of its CPU limit.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXCPU, SIG_DFL);
  // A stop sent to the whole group (systemctl stop, Ctrl-C) is the caller's
  // to act on: it decides what becomes of the work, and kills the child.
  signal(SIGTERM, SIG_IGN);
  signal(SIGINT, SIG_IGN);

  LowerLimit(RLIMIT_CORE, 0, 0);  // a crash writes no core of the caller's memory
  // Measured here, not before the fork: the caller's other threads may map
  // memory (a new malloc arena reserves 64 MiB) in between, and the child
  // would then start over its limit.
  const size_t address_space = AddressSpaceBytes(page_size);
  // AddressSanitizer reserves terabytes of address space up front and may
  // treat a failed mapping as fatal, so an address-space limit means nothing
  // there.
  if (limits.memory_bytes != 0 && address_space != 0 && !kAddressSanitizer) {
    const rlim_t bound = address_space + limits.memory_bytes;
    LowerLimit(RLIMIT_AS, bound, bound);
  }
  if (limits.cpu.count() > 0) {
    const auto seconds = static_cast<rlim_t>(limits.cpu.count());
    LowerLimit(RLIMIT_CPU, seconds, seconds + 1);  // SIGXCPU, then SIGKILL a second later
  }

  std::string output;
  try {
    output = work();
  } catch (const std::bad_alloc&) {
    _exit(kOutOfMemory);
  } catch (const std::exception& e) {
    const size_t size = std::min(std::strlen(e.what()), kMaxThrownText);
    WriteAll(out, e.what(), size);
    _exit(kThrew);
  } catch (...) {
    _exit(kThrew);
  }
  if (output.size() > limits.max_output_bytes) _exit(kOutputTooLarge);
  if (!WriteAll(out, output.data(), output.size())) _exit(kWriteFailed);
  _exit(0);
}

// "64 MiB", or bytes when not a whole number of MiB.
std::string Bytes(size_t n) {
  if (n != 0 && n % (size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
  return std::to_string(n) + " bytes";
}

// "60 s", "1.5 s".
std::string Seconds(std::chrono::milliseconds d) {
  std::string text = std::to_string(d.count() / 1000);
  if (long long ms = d.count() % 1000) {
    std::string frac = std::to_string(1000 + ms).substr(1);
    while (frac.back() == '0') frac.pop_back();
    text += "." + frac;
  }
  return text + " s";
}

}  // namespace

Result<std::unique_ptr<ChildTask>> ChildTask::Start(const std::function<std::string()>& work,
                                                    const ChildLimits& limits) {
  // Made first, so that nothing between the fork and the task owning the
  // child can fail.
  std::unique_ptr<ChildTask> task(new ChildTask());
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    const int error = errno;
    return Error{std::string("could not make a pipe: ") + std::strerror(error),
                 IsDescriptorShortage(error) ? ErrorKind::kJobShortage : ErrorKind::kOther};
  }
  // A wide pipe lets a large text through in few wake-ups; best effort.
  fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return Error{std::string("could not start a process: ") + std::strerror(error)};
  }
  if (pid == 0) {
    close(pipe_fds[0]);
    RunChild(work, limits, pipe_fds[1], page_size, parent);
  }
  close(pipe_fds[1]);
  fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);

  task->limits_ = limits;
  task->pid_ = pid;
  task->fd_ = pipe_fds[0];
  task->pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  task->deadline_ = std::chrono::steady_clock::now() + limits.wall;
  return task;
}

ChildTask::~ChildTask() {
  CloseFd();
  if (pid_ > 0 && !reaped_) {
    Kill();
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
}

int ChildTask::fd() const { return fd_; }
bool ChildTask::done() const { return fd_ < 0; }
std::chrono::steady_clock::time_point ChildTask::deadline() const { return deadline_; }

void ChildTask::CloseFd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void ChildTask::Kill() {
  // Never kill(-1, ...): that would signal every process there is.
  if (pid_ > 0 && !reaped_ && !killed_) {
    kill(pid_, SIGKILL);
    killed_ = true;
  }
}

void ChildTask::OnReadable() {
  const size_t had = header_read_ + received_;
  ReadAvailable();
  // Once the work is done and its output flows, only a writer that stops
  // runs out of time: a pause in which the caller did not read (it was busy
  // elsewhere) is not the child's.
  if (header_read_ + received_ > had) {
    deadline_ = std::max(deadline_, std::chrono::steady_clock::now() + limits_.wall);
  }
}

void ChildTask::ReadAvailable() {
  while (fd_ >= 0) {
    // First the size (its 8 bytes may come in pieces), then the bytes into
    // a buffer of that size, then only the end of the output.
    char spare;
    char* into = &spare;
    size_t room = 1;
    if (header_read_ < sizeof expected_) {
      into = reinterpret_cast<char*>(&expected_) + header_read_;
      room = sizeof expected_ - header_read_;
    } else if (received_ < output_.size()) {
      into = output_.data() + received_;
      room = output_.size() - received_;
    }
    const ssize_t n = read(fd_, into, room);
    if (n > 0) {
      if (into == &spare) {  // more than the child announced
        GiveUpOnOverflow();
        return;
      }
      if (header_read_ < sizeof expected_) {
        header_read_ += static_cast<size_t>(n);
        if (header_read_ < sizeof expected_) continue;
        if (expected_ > limits_.max_output_bytes) {
          GiveUpOnOverflow();
          return;
        }
        output_.resize(static_cast<size_t>(expected_));
      } else {
        received_ += static_cast<size_t>(n);
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      CloseFd();  // end of output, or a pipe that cannot be read
    }
  }
}

void ChildTask::GiveUpOnOverflow() {
  overflow_ = true;
  Kill();
  CloseFd();
}

void ChildTask::Reap() {
  // The output can end a moment before the process does; a child that
  // closed its pipe and lingers is killed at the deadline. The wait for its
  // end is a poll on a pidfd, or short sleeps where there is none.
  std::chrono::microseconds pause = kFirstReapPause;
  while (!reaped_) {
    int status = 0;
    rusage usage{};
    const pid_t r = wait4(pid_, &status, killed_ ? 0 : WNOHANG, &usage);
    if (r == pid_) {
      reaped_ = true;
      status_ = status;
      cpu_used_ = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    } else if (r < 0 && errno != EINTR) {
      reaped_ = true;  // reaped elsewhere (SIGCHLD ignored): the status is lost
      status_ = -1;
    } else if (r == 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timed_out_ = true;
        Kill();
      } else if (pidfd_ >= 0) {
        pollfd wait{pidfd_, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min(left, kLongestPoll).count()));
      } else {
        const timespec ts{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
        nanosleep(&ts, nullptr);
        pause = std::min(pause * 2, kLongestReapPause);
      }
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

Result<std::string> ChildTask::Finish() {
  if (!reaped_) {
    OnReadable();
    if (fd_ >= 0) {
      timed_out_ = std::chrono::steady_clock::now() >= deadline_;
      Kill();
      CloseFd();
    }
    Reap();
  }
  return Outcome();
}

Result<std::string> ChildTask::Outcome() {
  if (overflow_) return Error{"output over " + Bytes(limits_.max_output_bytes)};
  if (timed_out_) return Error{"ran out of time after " + Seconds(limits_.wall)};
  if (killed_) return Error{"stopped before it finished"};
  if (status_ == -1) return Error{"ended in a way that could not be learnt"};
  if (WIFEXITED(status_)) {
    switch (const int code = WEXITSTATUS(status_)) {
      case 0:
        if (header_read_ < sizeof expected_ || received_ != output_.size()) {
          return Error{"ended before all its output was written"};
        }
        return std::move(output_);
      case kOutOfMemory:
        if (limits_.memory_bytes == 0 || kAddressSanitizer) return Error{"ran out of memory"};
        return Error{"over its memory limit of " + Bytes(limits_.memory_bytes)};
      case kOutputTooLarge:
        return Error{"output over " + Bytes(limits_.max_output_bytes)};
      case kThrew:
        return Error{"failed: " + output_.substr(0, std::min(received_, kMaxThrownText))};
      default:
        return Error{"exited with status " + std::to_string(code)};
    }
  }
  const int signal = WTERMSIG(status_);
  const bool cpu_spent = limits_.cpu.count() > 0 && cpu_used_ >= limits_.cpu;
  if (signal == SIGXCPU || (signal == SIGKILL && cpu_spent)) {
    return Error{"over its CPU limit of " + std::to_string(limits_.cpu.count()) + " s"};
  }
  const char* description = sigdescr_np(signal);
  std::string text = "killed by signal " + std::to_string(signal);
  if (description != nullptr) text += std::string(" (") + description + ")";
  return Error{text};
}

Result<std::string> ChildTask::Wait() {
  while (!done()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd_, POLLIN, 0};
    const int timeout = static_cast<int>(std::min(left, kLongestPoll).count());
    if (poll(&wait, 1, timeout) < 0 && errno != EINTR) break;
    OnReadable();
  }
  return Finish();
}

Result<std::string> ChildTask::Run(const std::function<std::string()>& work,
                                   const ChildLimits& limits) {
  Result<std::unique_ptr<ChildTask>> started = Start(work, limits);
  if (!started) return started.error();
  return (*started)->Wait();
}

bool MemoryLimitApplies() { return !kAddressSanitizer; }

}  // namespace base
