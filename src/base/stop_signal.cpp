// A self-pipe: the handler does only what is safe in a handler (store a
// flag, write one byte), and the pipe's read end joins the job's one poll.
#include "base/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {
namespace {

volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  if (g_signal != 0) {
    // The second: the default action, once this handler returns.
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  g_signal = signal;
  const int saved = errno;
  [[maybe_unused]] ssize_t written = write(g_pipe[1], "!", 1);
  errno = saved;
}

}  // namespace

void CatchStopSignals() {
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  // Calls under way (a save's read from the database) go on after the
  // handler; the poll returns at once, as a poll always does.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int StopSignal() { return g_signal; }

int StopFd() { return g_pipe[0]; }

std::string SignalName(int signal) {
  if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal);
}

}  // namespace base
