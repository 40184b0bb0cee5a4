#include "pass/select_unless_stopped.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "base/stop_signal.h"

namespace {

// What the select's thread and the watching thread share; the thread keeps
// it alive when it is given up.
struct Shared {
  ~Shared() {
    if (done_fd >= 0) close(done_fd);
  }
  int done_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  db::Selected selected;  // written by the thread before done_fd turns readable
};

void BlockStopSignals() {
  // The stop signals go to the watching thread, whose poll they end.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

}  // namespace

std::optional<db::Selected> SelectUnlessStopped(std::function<db::Selected()> select) {
  if (base::StopSignal() != 0) return std::nullopt;
  auto shared = std::make_shared<Shared>();
  if (shared->done_fd < 0 || base::StopFd() < 0) return select();
  std::thread thread;
  try {
    thread = std::thread([shared, select] {
      BlockStopSignals();
      shared->selected = select();
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(shared->done_fd, &one, sizeof one);
    });
  } catch (const std::system_error&) {
    return select();
  }
  pollfd watched[] = {{shared->done_fd, POLLIN, 0}, {base::StopFd(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(watched, 2, -1);
    if (ready < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) break;
    if (base::StopSignal() != 0) {
      thread.detach();
      return std::nullopt;
    }
  }
  thread.join();
  return std::move(shared->selected);
}
