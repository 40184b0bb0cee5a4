#include "pass/real_steps.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>

#include "base/stop_signal.h"
#include "base/time_left.h"
#include "db/db.h"
#include "pass/select_unless_stopped.h"
#include "queue/claims.h"
#include "util/get_html.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

db::Selected RealSteps::SelectPending(int64_t limit, std::source_location where) {
  std::optional<db::Selected> selected = SelectUnlessStopped([limit, where] {
    if (queue::Claims* claims = queue::SharedQueue()) return claims->SelectAndClaim(limit, where);
    return db::SelectPending(limit, where);
  });
  if (!selected) select_given_up_ = true;
  return selected ? std::move(*selected) : db::Selected{};
}

db::MaybeSaveError RealSteps::Save(model::TNew& record, std::source_location where) {
  if (queue::Claims* claims = queue::SharedQueue()) return claims->Save(record, where);
  return db::Save(record, where);
}

std::optional<db::PacketOverrun> RealSteps::SaveOverrun(const model::TNew& record,
                                                        size_t brief_bytes) {
  return db::SaveOverrun(record, brief_bytes);
}

void RealSteps::LetGo(std::span<const int64_t> ids) {
  if (queue::Claims* claims = queue::SharedQueue()) claims->Release(ids);
}

void RealSteps::StartFetch(const std::string& url, Done<util::Page> done) {
  util::StartGetHtml(url, std::move(done));
}

std::string RealSteps::StartPageText(util::Page page, Done<base::Result<std::string>> done) {
  base::Result<std::unique_ptr<base::ChildTask>> task =
      page_text_.StartChild(page.body, kContainerSelector, page.content_type);
  if (!task && task.error().kind == base::ErrorKind::kJobShortage) {
    // Out of descriptors: the text is not taken now, and the record waits.
    in_process_.push_back({std::move(done), task.error()});
    return "";
  }
  if (!task) {
    // No process to be had (the system's process or memory limits): the
    // text is taken here rather than the record losing it for a passing cause.
    in_process_.push_back(
        {std::move(done), page_text_.Here(page.body, kContainerSelector, page.content_type)});
    return "newsbrief: page text in the job's own process: " + task.error().text + "\n";
  }
  children_.push_back(Child{std::move(*task), std::move(done)});
  return "";
}

size_t RealSteps::BriefInputBytes(const std::string& content) {
  return briefs_.InputBytes(content);
}

void RealSteps::StartBrief(const std::string& content, std::chrono::milliseconds bound,
                           Done<BriefOutcome> done) {
  net::Request request = briefs_.Request(content);
  request.timeout = bound;
  net::StartSend(std::move(request), [this, done = std::move(done)](net::Exchange exchange) {
    done(briefs_.Reply(std::move(exchange)));
  });
}

void RealSteps::StartSaves(std::function<std::optional<std::string>()> saves,
                           Done<std::optional<std::string>> done) {
  saves_.Start(std::move(saves), std::move(done));
}

void RealSteps::Drive(std::chrono::milliseconds wait) {
  if (StopSignal() != 0) {
    if (!replies_taken_) {
      // One look at the transfers, without waiting: a reply that came with
      // the stop is finished work, and is read.
      replies_taken_ = true;
      net::DriveSends(std::chrono::milliseconds(0));
    }
    WaitForSave(wait);
    return;
  }
  for (auto& [done, text] : in_process_) done(std::move(text));
  if (!in_process_.empty()) wait = std::chrono::milliseconds(0);
  in_process_.clear();

  std::vector<net::WatchedFd> watched;
  const Clock::time_point now = Clock::now();
  for (const Child& child : children_) {
    if (child.task->done()) wait = std::chrono::milliseconds(0);
    wait = std::min(wait, base::MillisecondsUntil(child.task->deadline(), now));
    watched.push_back(net::WatchedFd{child.task->fd(), POLLIN, 0});
  }
  const size_t children = watched.size();
  watched.push_back(net::WatchedFd{saves_.fd(), POLLIN, 0});
  watched.push_back(net::WatchedFd{base::StopFd(), POLLIN, 0});
  net::DriveSends(wait, watched);
  if (watched[children].revents != 0) saves_.Collect();

  // Children that are done, or out of time, are reaped; the others wait
  // on. Each is judged only after what it wrote has been read: a child
  // whose output waited in a full pipe is not out of time.
  std::vector<Child> ended;
  for (size_t i = 0; i < children; ++i) {
    Child& child = children_[i];
    child.task->OnReadable();
    if (child.task->done() || Clock::now() >= child.task->deadline()) {
      ended.push_back(std::move(child));
    }
  }
  std::erase_if(children_, [](const Child& child) { return child.task == nullptr; });
  for (Child& child : ended) child.done(child.task->Finish());
}

int RealSteps::StopSignal() { return base::StopSignal(); }

void RealSteps::WaitForSave(std::chrono::milliseconds wait) {
  children_.clear();
  in_process_.clear();
  if (saves_.fd() < 0) return;
  pollfd save{saves_.fd(), POLLIN, 0};
  if (poll(&save, 1, static_cast<int>(wait.count())) > 0) saves_.Collect();
}
