// The HTTP client of http_client.h: a response's fields, and the sends in
// progress on the process's one connection pool, a libcurl multi handle
// whose connection cache every transfer shares.
//
// Each send is a chain of transfers (one per followed redirect); only its
// current transfer is on the multi handle. The thread that drives moves
// every transfer along, checks their bounds, starts the next hop of a send
// whose transfer ended with a followed redirect, and queues the outcome of a
// send that ended. DriveSends() hands queued outcomes to their callbacks;
// Send() runs the same machinery and takes only its own outcome, leaving the
// others for the next DriveSends().
//
// One mutex guards it all; it is held while libcurl works (every libcurl
// callback runs under it) but never while a `done` callback runs, so a
// callback may start sends or call Send(). A thread that wants the mutex
// wakes the holder's poll first. The job itself drives from one thread; the
// mutex and the wakeup keep the client's promise (http_client.h) that Send()
// and StartSend() may be called from any thread.
#include <poll.h>

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "net/http_client.h"
#include "net/send_chain.h"
#include "net/transfer.h"

namespace net {

std::optional<std::string_view> Response::Field(std::string_view name) const {
  for (const Header& header : headers) {
    if (base::EqualsIgnoringAsciiCase(header.name, name)) return header.value;
  }
  return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kIdleConnections = 100;
// Rounds of libcurl work in one go while ended transfers start new ones
// (redirects), before waiting for the network again.
constexpr int kWorkRounds = 4;
// The longest one poll waits, whatever the wait asked for: a wait in whole
// milliseconds that always fits poll's int; a longer wait polls again.
constexpr std::chrono::milliseconds kLongestPoll = std::chrono::minutes(1);

struct Job {
  uint64_t id = 0;
  SendChain chain;
  SendDone done;  // empty for a Send(), which collects its outcome itself
  std::unique_ptr<Transfer> transfer;
};

struct Finished {
  uint64_t id;
  SendDone done;
  Exchange exchange;
};

class Sends {
 public:
  static Sends& Get() {
    static Sends* sends = new Sends();  // never destroyed: the process end frees the pool
    return *sends;
  }

  // Another thread's Send() or StartSend() may find the driver in its poll:
  // the wakeup lets it in at once rather than after the poll's wait.
  std::unique_lock<std::mutex> Lock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      curl_multi_wakeup(multi_);
      lock.lock();
    }
    return lock;
  }

  uint64_t Start(Request request, SendDone done) {
    auto job = std::make_unique<Job>(
        Job{next_id_++, SendChain(std::move(request)), std::move(done), nullptr});
    uint64_t id = job->id;
    SendChain::Step first = job->chain.First();
    jobs_.push_back(std::move(job));
    Begin(jobs_.back().get(), std::move(first));
    return id;
  }

  // Lets libcurl work without waiting, and settles every transfer that
  // ended or was stopped.
  void Work() {
    for (int round = 0; round < kWorkRounds; ++round) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      bool started = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto found = by_easy_.find(message->easy_handle);
        if (found == by_easy_.end()) continue;
        started |= Settle(found->second, message->data.result);
      }
      Clock::time_point now = Clock::now();
      for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job* job = (it++)->get();  // Settle() may erase this one
        if (job->transfer && job->transfer->Stopped(now)) started |= Settle(job, std::nullopt);
      }
      if (!started) return;
    }
  }

  // Waits for network activity, a transfer's next bound, a watched
  // descriptor or `until`, whichever comes first.
  void Wait(Clock::time_point until, std::vector<curl_waitfd>& extra) {
    Clock::time_point now = Clock::now();
    Clock::time_point next = until;
    for (const auto& job : jobs_) {
      if (job->transfer) next = std::min(next, job->transfer->NextCheck(now));
    }
    if (next <= now) return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    int timeout = static_cast<int>(std::min<decltype(wait)>(wait, kLongestPoll.count()));
    curl_multi_poll(multi_, extra.data(), static_cast<unsigned>(extra.size()), timeout, nullptr);
  }

  // Takes the outcomes that go to callbacks.
  std::vector<Finished> TakeDeliverable() {
    std::vector<Finished> out;
    for (auto it = finished_.begin(); it != finished_.end();) {
      if (it->done) {
        out.push_back(std::move(*it));
        it = finished_.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

  bool HasDeliverable() const {
    return std::any_of(finished_.begin(), finished_.end(),
                       [](const Finished& f) { return static_cast<bool>(f.done); });
  }

  // The outcome of the Send() with `id`, once it is there.
  std::optional<Exchange> Take(uint64_t id) {
    for (auto it = finished_.begin(); it != finished_.end(); ++it) {
      if (it->id != id) continue;
      Exchange exchange = std::move(it->exchange);
      finished_.erase(it);
      return exchange;
    }
    return std::nullopt;
  }

  // Sends of StartSend() not yet handed to their callbacks.
  size_t InProgress() const {
    size_t count = 0;
    for (const auto& job : jobs_) count += job->done ? 1 : 0;
    for (const Finished& f : finished_) count += f.done ? 1 : 0;
    return count;
  }

 private:
  Sends() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // libcurl caps the idle connections in all (100) but has no cap per
    // destination, and closes a connection idle for over 90 seconds when it
    // next looks for one to reuse, not on a timer.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
  }

  // Puts the job's next step in place: a new transfer, or its outcome.
  // True when a transfer started.
  bool Begin(Job* job, SendChain::Step step) {
    if (TransferSpec* spec = std::get_if<TransferSpec>(&step)) {
      job->transfer = std::make_unique<Transfer>(std::move(*spec), multi_);
      by_easy_[job->transfer->easy()] = job;
      return true;
    }
    finished_.push_back(
        Finished{job->id, std::move(job->done), std::move(std::get<Exchange>(step))});
    jobs_.remove_if([job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    return false;
  }

  // The job's transfer ended (`code`) or was stopped (nullopt).
  bool Settle(Job* job, std::optional<CURLcode> code) {
    by_easy_.erase(job->transfer->easy());
    HopOutcome hop = job->transfer->Finish(code);
    job->transfer.reset();
    return Begin(job, job->chain.Next(std::move(hop)));
  }

  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  uint64_t next_id_ = 1;
  std::list<std::unique_ptr<Job>> jobs_;
  std::unordered_map<CURL*, Job*> by_easy_;
  std::deque<Finished> finished_;
};

std::vector<curl_waitfd> WaitFds(std::span<WatchedFd> watched) {
  std::vector<curl_waitfd> extra;
  for (const WatchedFd& w : watched) {
    short events = 0;
    if (w.events & POLLIN) events |= CURL_WAIT_POLLIN;
    if (w.events & POLLPRI) events |= CURL_WAIT_POLLPRI;
    if (w.events & POLLOUT) events |= CURL_WAIT_POLLOUT;
    extra.push_back(curl_waitfd{w.fd, events, 0});
  }
  return extra;
}

// The watched descriptors' state now, as poll() tells it (libcurl's own
// report leaves out hang-ups and errors).
bool LookAt(std::span<WatchedFd> watched) {
  if (watched.empty()) return false;
  std::vector<pollfd> fds;
  for (const WatchedFd& w : watched) fds.push_back(pollfd{w.fd, w.events, 0});
  int ready = ::poll(fds.data(), fds.size(), 0);
  for (size_t i = 0; i < fds.size(); ++i) watched[i].revents = ready > 0 ? fds[i].revents : 0;
  return ready > 0;
}

}  // namespace

void StartSend(Request request, SendDone done) {
  if (!done) done = [](Exchange) {};
  Sends& sends = Sends::Get();
  std::unique_lock lock = sends.Lock();
  sends.Start(std::move(request), std::move(done));
}

size_t DriveSends(std::chrono::milliseconds wait, std::span<WatchedFd> watched) {
  Sends& sends = Sends::Get();
  Clock::time_point until = Clock::now() + wait;
  std::vector<curl_waitfd> extra = WaitFds(watched);
  std::vector<Finished> ended;
  {
    std::unique_lock lock = sends.Lock();
    for (;;) {
      sends.Work();
      if (sends.HasDeliverable() || LookAt(watched) || Clock::now() >= until) break;
      sends.Wait(until, extra);
      // Lets a thread waiting in Send() have its turn.
      lock.unlock();
      lock = sends.Lock();
    }
    ended = sends.TakeDeliverable();
  }
  for (Finished& f : ended) f.done(std::move(f.exchange));
  std::unique_lock lock = sends.Lock();
  return sends.InProgress();
}

Exchange Send(const Request& request) {
  Sends& sends = Sends::Get();
  std::unique_lock lock = sends.Lock();
  uint64_t id = sends.Start(request, nullptr);
  std::vector<curl_waitfd> none;
  for (;;) {
    sends.Work();
    if (std::optional<Exchange> exchange = sends.Take(id)) return std::move(*exchange);
    sends.Wait(Clock::now() + std::chrono::seconds(1), none);
    lock.unlock();
    lock = sends.Lock();
  }
}

}  // namespace net
