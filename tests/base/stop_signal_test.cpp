// The stop signals: the first is noted and wakes a poll on StopFd(); a
// second ends the process, killed by that signal. Each case runs in a child
// process of its own, since the handlers are the process's.
#include "base/stop_signal.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

bool Readable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, 0) == 1 && (wait.revents & POLLIN) != 0;
}

// Exits 0 when every check held, else with the number of the first that did not.
[[noreturn]] void Check(std::initializer_list<bool> checks) {
  int number = 1;
  for (const bool held : checks) {
    if (!held) std::_Exit(number);
    ++number;
  }
  std::_Exit(0);
}

TEST(StopSignalDeathTest, TheFirstIsNotedAndMakesTheDescriptorReadable) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          const bool none_before = base::StopFd() == -1 && base::StopSignal() == 0;
          base::CatchStopSignals();
          const int fd = base::StopFd();
          const bool quiet = fd >= 0 && !Readable(fd) && base::StopSignal() == 0;
          raise(signal);
          // The process lives on; the signal is noted and the poll wakes.
          Check({none_before, quiet, base::StopSignal() == signal, Readable(fd)});
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(StopSignalDeathTest, ASecondEndsTheProcessKilledByIt) {
  EXPECT_EXIT(
      {
        base::CatchStopSignals();
        raise(SIGINT);
        raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalTest, SignalNames) {
  EXPECT_EQ(base::SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(base::SignalName(SIGINT), "SIGINT");
}

}  // namespace
