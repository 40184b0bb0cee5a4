// Asynchronous sends. For now each send runs to its end inside DriveSends(),
// one after another; the interface lets the transfers share the pool's multi
// handle later without changing its callers.
#include <poll.h>

#include <deque>
#include <thread>

#include "net/http_client.h"

namespace net {
namespace {

struct Pending {
  Request request;
  SendDone done;
};

thread_local std::deque<Pending> pending;

}  // namespace

void StartSend(Request request, SendDone done) {
  pending.push_back(Pending{std::move(request), std::move(done)});
}

size_t DriveSends(std::chrono::milliseconds wait, std::span<WatchedFd> watched) {
  if (pending.empty()) {
    std::vector<pollfd> fds;
    for (const WatchedFd& w : watched) fds.push_back(pollfd{w.fd, w.events, 0});
    if (fds.empty()) {
      std::this_thread::sleep_for(wait);
    } else {
      ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    }
    for (size_t i = 0; i < fds.size(); ++i) watched[i].revents = fds[i].revents;
    return 0;
  }
  for (WatchedFd& w : watched) w.revents = 0;
  Pending next = std::move(pending.front());
  pending.pop_front();
  Exchange exchange = Send(next.request);
  next.done(std::move(exchange));
  return pending.size();
}

}  // namespace net
