// Work in a child process, with real forks: what comes back, what each kind
// of failure says, and that no child is ever left behind.
#include "base/child_task.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/sanitizer.h"

namespace {

using namespace std::chrono_literals;

// True when this process has no child at all, running or zombie.
bool NoChildren() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Reads the task's output as an event loop would, until it is all in.
void WaitUntilDone(base::ChildTask& task) {
  while (!task.done()) {
    pollfd wait{task.fd(), POLLIN, 0};
    ASSERT_GE(poll(&wait, 1, 10000), 1);
    task.OnReadable();
  }
}

base::ChildLimits Limits() {
  base::ChildLimits limits;
  limits.memory_bytes = size_t{256} << 20;
  limits.cpu = 5s;
  limits.wall = 10s;
  limits.max_output_bytes = size_t{64} << 20;
  return limits;
}

TEST(ChildTaskTest, HandsBackTheWorksBytes) {
  const std::string binary("a\0b\xff\n", 5);
  for (const std::string& want : {std::string(), binary, std::string(100000, 'x')}) {
    base::Result<std::string> got = base::ChildTask::Run([&] { return want; }, Limits());
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, want);
  }
  EXPECT_TRUE(NoChildren());
}

// The child works on its own copy of the caller's memory, as it was at
// Start(): its writes never reach the caller, the caller's later writes never
// reach it.
TEST(ChildTaskTest, ChildSeesTheCallersMemoryAsAtStart) {
  std::string page = "as started";
  int touched = 0;
  auto task = base::ChildTask::Start(
      [&] {
        touched = 1;
        usleep(100000);
        return page;
      },
      Limits());
  ASSERT_TRUE(task) << task.error().text;
  page = "changed afterwards";
  base::Result<std::string> got = (*task)->Wait();
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(*got, "as started");
  EXPECT_EQ(touched, 0);
}

// A large output read as it comes, the way an event loop does.
TEST(ChildTaskTest, LargeOutputReadFromAnEventLoop) {
  std::string big(40 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  auto task = base::ChildTask::Start([&] { return big; }, Limits());
  ASSERT_TRUE(task) << task.error().text;
  WaitUntilDone(**task);
  EXPECT_EQ((*task)->fd(), -1);
  base::Result<std::string> got = (*task)->Finish();
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_TRUE(*got == big) << "got " << got->size() << " bytes of " << big.size();
}

// A child whose work was done in time but whose output waited in a full
// pipe while the caller was busy elsewhere is not out of time: the bound is
// judged after reading, and flowing output moves it on.
TEST(ChildTaskTest, OutputThatWaitedForTheReaderIsNotOutOfTime) {
  base::ChildLimits limits = Limits();
  limits.wall = 1s;                     // room for a loaded machine once the output flows
  const std::string big(8 << 20, 'w');  // far more than a pipe holds
  auto task = base::ChildTask::Start([&] { return big; }, limits);
  ASSERT_TRUE(task) << task.error().text;
  usleep(1200000);  // the caller elsewhere, past the bound
  ASSERT_LT((*task)->deadline(), std::chrono::steady_clock::now());
  // One read, as an event loop makes. It usually gets a pipe's worth, not
  // yet all; while the child writes as fast as it is read, it may get all.
  // Either way the child is not judged out of time.
  (*task)->OnReadable();
  if (!(*task)->done()) {
    EXPECT_GT((*task)->deadline(), std::chrono::steady_clock::now());
  }
  WaitUntilDone(**task);
  base::Result<std::string> got = (*task)->Finish();
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(got->size(), big.size());
}

// Each way a child can fail, and the text that says so.
TEST(ChildTaskTest, FailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::function<std::string()> work;
    std::function<void(base::ChildLimits&)> limit;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"crash",
       [] {
         signal(SIGSEGV, SIG_DFL);  // the sanitizers' handler would report and exit
         raise(SIGSEGV);
         return std::string("unreachable");
       },
       [](base::ChildLimits&) {}, "killed by signal 11 (Segmentation fault)"},
      {"abort",
       []() -> std::string {
         signal(SIGABRT, SIG_DFL);
         std::abort();
       },
       [](base::ChildLimits&) {}, "killed by signal 6 (Aborted)"},
      {"spins past the CPU limit",
       [] {
         volatile unsigned long n = 0;
         while (true) n = n + 1;
         return std::string();
       },
       [](base::ChildLimits& l) { l.cpu = 1s; }, "over its CPU limit of 1 s"},
      {"sleeps past the wall bound",
       [] {
         sleep(30);
         return std::string();
       },
       [](base::ChildLimits& l) { l.wall = 300ms; }, "ran out of time after 0.3 s"},
      {"output over the bound", [] { return std::string(5000, 'x'); },
       [](base::ChildLimits& l) { l.max_output_bytes = 4096; }, "output over 4096 bytes"},
      {"exits early", []() -> std::string { _exit(7); }, [](base::ChildLimits&) {},
       "exited with status 7"},
      {"throws", []() -> std::string { throw std::runtime_error("no parse"); },
       [](base::ChildLimits&) {}, "failed: no parse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::ChildLimits limits = Limits();
    c.limit(limits);
    base::Result<std::string> got = base::ChildTask::Run(c.work, limits);
    ASSERT_FALSE(got) << "got " << got->size() << " bytes";
    EXPECT_EQ(got.error().text, c.error);
    EXPECT_TRUE(NoChildren());
  }
}

TEST(ChildTaskTest, AllocationPastTheMemoryLimit) {
  if (!base::MemoryLimitApplies()) {
    GTEST_SKIP() << "AddressSanitizer's reserved address space makes a memory limit meaningless";
  }
  base::ChildLimits limits = Limits();
  limits.memory_bytes = size_t{64} << 20;
  // Within the limit: fine, memory the caller already has does not count.
  std::vector<char> callers(size_t{128} << 20, 'c');
  base::Result<std::string> fits = base::ChildTask::Run(
      [&] { return std::string(size_t{32} << 20, callers[7]).substr(0, 3); }, limits);
  ASSERT_TRUE(fits) << fits.error().text;
  EXPECT_EQ(*fits, "ccc");

  base::Result<std::string> got = base::ChildTask::Run(
      [] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 4096; ++i) blocks.emplace_back(new char[1 << 20]);
        return std::string("never stopped");
      },
      limits);
  ASSERT_FALSE(got) << *got;
  EXPECT_EQ(got.error().text, "over its memory limit of 64 MiB");
  EXPECT_TRUE(NoChildren());
}

// A task given up early, by Finish() or by its destruction, kills and reaps
// its child: also one blocked writing output that nobody reads.
TEST(ChildTaskTest, GivingUpEarlyLeavesNoChild) {
  {
    auto task = base::ChildTask::Start(
        [] {
          sleep(30);
          return std::string();
        },
        Limits());
    ASSERT_TRUE(task);
    base::Result<std::string> got = (*task)->Finish();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "stopped before it finished");
    EXPECT_TRUE(NoChildren());
  }
  for (size_t output : {size_t{0}, size_t{8} << 20}) {
    SCOPED_TRACE(output);
    {
      auto task = base::ChildTask::Start(
          [output] {
            if (output == 0) sleep(30);
            return std::string(output, 'o');
          },
          Limits());
      ASSERT_TRUE(task);
      usleep(50000);
    }
    EXPECT_TRUE(NoChildren());
  }
}

// A caller killed while its child works takes the child with it.
TEST(ChildTaskTest, ChildDiesWithItsCaller) {
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    auto task = base::ChildTask::Start(
        [&] {
          const pid_t self = getpid();
          (void)!write(pids[1], &self, sizeof self);
          sleep(30);
          return std::string();
        },
        Limits());
    sleep(30);  // killed before this ends
    _exit(0);
  }
  close(pids[1]);
  pid_t child = 0;
  ASSERT_EQ(read(pids[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(pids[0]);
  kill(caller, SIGKILL);
  ASSERT_EQ(waitpid(caller, nullptr, 0), caller);
  // The orphan is reaped by init once it has died; alive, it would still be
  // sleeping ("S").
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    FILE* status = std::fopen(("/proc/" + std::to_string(child) + "/stat").c_str(), "r");
    char state = 'X';
    if (status != nullptr) {
      if (std::fscanf(status, "%*d (%*[^)]) %c", &state) != 1) state = 'X';
      std::fclose(status);
    }
    gone = state == 'X' || state == 'Z';
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "child " << child << " outlived its caller";
  if (!gone) kill(child, SIGKILL);
}

// The caller's other threads may be inside malloc at the fork; the child
// must still be able to allocate (glibc's malloc takes its locks around
// fork() for that).
TEST(ChildTaskTest, ForksWhileOtherThreadsAllocate) {
  if (base::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's allocator in this toolchain holds no lock across fork(), "
                    "so a child may find it locked by a thread that no longer exists";
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop) {
        std::vector<std::string> v;
        for (int i = 0; i < 64; ++i) v.emplace_back(100 + i * 37, 'a');
      }
    });
  }
  base::ChildLimits limits = Limits();
  limits.wall = 5s;
  for (int i = 0; i < 50; ++i) {
    base::Result<std::string> got = base::ChildTask::Run(
        [] {
          std::vector<std::string> v;
          for (int j = 0; j < 1000; ++j) v.emplace_back(200 + j, 'b');
          return std::to_string(v.size());
        },
        limits);
    EXPECT_TRUE(got && *got == "1000") << "fork " << i << ": " << (got ? *got : got.error().text);
    if (!got) break;
  }
  stop = true;
  for (std::thread& t : threads) t.join();
}

}  // namespace
