// Start-up and the batch driver.
//
// A run opens the database, makes one pass over at most 100 "Pending" news
// records and exits with status 0, whatever became of the records. A
// start-up failure (unusable settings, a database that cannot be opened) ends
// it early, with "panic: " on standard error and status 2; a stop signal
// during the pass ends it with 128 + the signal's number.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/child_task.h"
#include "base/output.h"
#include "base/stop_signal.h"
#include "base/time_left.h"
#include "command_line.h"
#include "db/db.h"
#include "model/t_news.h"
#include "openai/retry.h"
#include "page_text.h"
#include "pass.h"
#include "progress_line.h"
#include "queue/claims.h"
#include "queue/left_alone.h"
#include "quorbel.h"
#include "record_run.h"
#include "save_thread.h"
#include "settings.h"
#include "util/http.h"

namespace {

using Clock = std::chrono::steady_clock;

// What became of the batch's records, for the operator's summary line.
struct Tally {
  size_t records = 0;
  int activated = 0, deactivated = 0, pending = 0, not_saved = 0;
  int left_to_another = 0;  // in a shared queue, records another instance had
  TokenUse tokens;          // what the chat replies reported, over every record
  // Why the pass ended before every record was done, if it did.
  std::optional<std::string> cut;

  // `stored`: the status the save left in the row, nothing when none took effect.
  void count(const std::optional<std::string>& stored) {
    if (!stored) ++not_saved;
    if (stored == model::kStatusActivated) ++activated;
    if (stored == model::kStatusDeactivated) ++deactivated;
    if (stored == model::kStatusPending) ++pending;
    if (stored == queue::kLeftToAnother) ++left_to_another;
  }
  // Records the pass never got to save.
  size_t NotFinished() const {
    return records -
           static_cast<size_t>(activated + deactivated + pending + not_saved + left_to_another);
  }
};

// ", P prompt + C completion tokens" when a reply reported its token use.
std::string TokenUse(const TokenUse& tokens) {
  if (!tokens.reported) return "";
  return ", " + std::to_string(tokens.prompt) + " prompt + " + std::to_string(tokens.completion) +
         " completion tokens";
}

std::string SummaryLine(const Tally& tally, Clock::duration took) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(took).count());
  std::string line = "newsbrief: " + std::to_string(tally.records) +
                     " records: " + std::to_string(tally.activated) + " activated, " +
                     std::to_string(tally.deactivated) + " deactivated, " +
                     std::to_string(tally.pending) + " left pending, " +
                     std::to_string(tally.not_saved) + " not saved, ";
  if (tally.left_to_another > 0) {
    line += std::to_string(tally.left_to_another) + " left to another instance, ";
  }
  if (tally.cut) {
    line += std::to_string(tally.NotFinished()) + " not finished (" + *tally.cut + "), ";
  }
  return line + seconds + " s" + TokenUse(tally.tokens) + "\n";
}

// The records in a row (in record order) whose chat requests failed the same
// lasting way: same status, same text. Records that never asked neither
// count nor break the row.
class SameFailures {
 public:
  void Add(const RecordRun& run) {
    if (!run.asked()) return;
    const openai::ChatFailure* failure = run.LastingFailure();
    if (failure == nullptr) {
      count_ = 0;
      return;
    }
    if (count_ > 0 && failure->status == status_ && failure->text == text_) {
      ++count_;
      return;
    }
    count_ = 1;
    status_ = failure->status;
    text_ = failure->text;
  }
  bool enough() const { return count_ >= kSameFailuresToGiveUp; }
  const std::string& text() const { return text_; }

 private:
  int count_ = 0;
  int status_ = 0;
  std::string text_;
};

// The real parts behind the pass: fetches and chat requests on the shared
// HTTP client's multi handle, page text in a child process, the saves on a
// thread of their own, all waited on in the one poll of net::DriveSends().
class RealSteps final : public PassSteps {
 public:
  db::Selected SelectPending(int64_t limit, std::source_location where) override {
    if (queue::Claims* claims = queue::SharedQueue()) return claims->SelectAndClaim(limit, where);
    return db::SelectPending(limit, where);
  }
  db::MaybeSaveError Save(model::TNew& record, std::source_location where) override {
    if (queue::Claims* claims = queue::SharedQueue()) return claims->Save(record, where);
    return db::Save(record, where);
  }
  void LetGo(std::span<const int64_t> ids) override {
    if (queue::Claims* claims = queue::SharedQueue()) claims->Release(ids);
  }
  void StartFetch(const std::string& url, Done<util::Page> done) override {
    util::StartGetHtml(url, std::move(done));
  }
  std::string StartPageText(util::Page page, Done<base::Result<std::string>> done) override {
    base::Result<std::unique_ptr<base::ChildTask>> task =
        ::StartPageText(page.body, kContainerSelector, page.content_type);
    if (!task && task.error().kind == base::ErrorKind::kJobShortage) {
      // Out of descriptors: the text is not taken now, and the record waits.
      in_process_.push_back({std::move(done), task.error()});
      return "";
    }
    if (!task) {
      // No process to be had (the system's process or memory limits): the
      // text is taken here rather than the record losing it for a passing cause.
      in_process_.push_back(
          {std::move(done), PageTextHere(page.body, kContainerSelector, page.content_type)});
      return "newsbrief: page text in the job's own process: " + task.error().text + "\n";
    }
    children_.push_back(Child{std::move(*task), std::move(done)});
    return "";
  }
  void StartBrief(const std::string& content, std::chrono::milliseconds bound,
                  Done<BriefOutcome> done) override {
    net::Request request = QuorbelRequest(content);
    request.timeout = bound;
    net::StartSend(std::move(request), [done = std::move(done)](net::Exchange exchange) {
      done(QuorbelReply(std::move(exchange)));
    });
  }
  void StartSaves(std::function<std::optional<std::string>()> saves,
                  Done<std::optional<std::string>> done) override {
    saves_.Start(std::move(saves), std::move(done));
  }
  void Drive(std::chrono::milliseconds wait) override {
    if (queue::Claims* claims = queue::SharedQueue()) claims->PingIfDue();
    if (StopSignal() != 0) {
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
  int StopSignal() override { return base::StopSignal(); }

 private:
  struct Child {
    std::unique_ptr<base::ChildTask> task;
    Done<base::Result<std::string>> done;
  };

  // After a stop: the children are killed and reaped at once, and nothing
  // moves on but the save under way.
  void WaitForSave(std::chrono::milliseconds wait) {
    children_.clear();
    in_process_.clear();
    if (saves_.fd() < 0) return;
    pollfd save{saves_.fd(), POLLIN, 0};
    if (poll(&save, 1, static_cast<int>(wait.count())) > 0) saves_.Collect();
  }

  std::vector<Child> children_;
  std::vector<std::pair<Done<base::Result<std::string>>, base::Result<std::string>>> in_process_;
  SaveThread saves_;  // last: its thread ends before the rest goes
};

}  // namespace

std::optional<std::string> SaveRecord(PassSteps& steps, model::TNew& working,
                                      const std::optional<std::string>& content_as_read,
                                      std::source_location where) {
  db::MaybeSaveError error = steps.Save(working, where);
  if (!error) return working.Status;
  if (error->left_to_another) return std::string(queue::kLeftToAnother);  // its line is out
  base::WriteStdout(ProgressLine("save", {error->text}));
  if (!db::IsDataError(*error)) return std::nullopt;

  // The row gets back what the select delivered; the url is never changed.
  model::TNew& deactivated = working;
  if (content_as_read) deactivated.Content = *content_as_read;
  deactivated.Brief.clear();
  deactivated.Status = model::kStatusDeactivated;
  if (db::MaybeSaveError again = steps.Save(deactivated, where)) {
    base::WriteStdout(ProgressLine("save", {again->text}));
    return std::nullopt;
  }
  return deactivated.Status;
}

namespace {

// One pass over a batch, as loopMaxId() runs it: each step a member, the
// bookkeeping of which record is where kept here.
class Pass {
 public:
  Pass(PassSteps& steps, const PassSettings& settings)
      : steps_(steps),
        shared_(settings),
        slots_(static_cast<size_t>(std::max(settings.concurrency, 1))),
        started_at_(steps.now()) {
    // Whether the select failed does not matter here: the database layer has
    // logged it, and whatever rows it delivered form the batch.
    db::Selected selected = steps.SelectPending(kBatchSize, std::source_location::current());
    for (model::TNew& record : selected.records) {
      runs_.push_back(std::make_unique<RecordRun>(std::move(record), settings.trace));
    }
    tally_.records = runs_.size() + selected.left_to_others;
    tally_.left_to_another = static_cast<int>(selected.left_to_others);
    if (!runs_.empty()) runs_.front()->ReleaseOutput();
  }

  bool AllSaved() const { return saved_count_ == runs_.size(); }

  // A stop signal ends the pass.
  bool StopAsked() {
    if (const int signal = steps_.StopSignal(); signal != 0) {
      stop_signal_ = signal;
      tally_.cut = "stopped by " + base::SignalName(signal);
      return true;
    }
    return false;
  }

  void StartWhileSlotsFree() {
    for (size_t busy = InProgress(); busy < slots_ && started_count_ < runs_.size(); ++busy) {
      runs_[started_count_++]->Start(steps_, shared_);
    }
  }

  void Advance() {
    now_ = steps_.now();
    for (size_t i = saved_count_; i < started_count_; ++i) {
      runs_[i]->Advance(steps_, shared_, now_);
    }
  }

  // Saves go in batch order, one record at a time, on the one connection,
  // beside the steps in flight.
  void SaveHeadWhenReady() {
    if (saving_ || head_saved_ || saved_count_ == started_count_ || !runs_[saved_count_]->ready()) {
      return;
    }
    saving_ = true;
    steps_.StartSaves([this, &run = *runs_[saved_count_]] { return Saves(run); },
                      [this](std::optional<std::string> stored) {
                        tally_.count(stored);
                        saving_ = false;
                        head_saved_ = true;
                      });
  }

  bool HeadSaved() const { return head_saved_; }

  // The saved head leaves; the next record's lines go out. False when the
  // pass ends here: every record saved, or the chat service failing the
  // same lasting way too often.
  bool MoveOnFromHead() {
    head_saved_ = false;
    tally_.tokens += runs_[saved_count_]->tokens();
    same_.Add(*runs_[saved_count_]);
    runs_[saved_count_].reset();
    if (++saved_count_ == runs_.size()) return false;
    if (same_.enough()) {
      base::WriteStderr("newsbrief: the chat service failed the same way " +
                        std::to_string(kSameFailuresToGiveUp) + " times in a row: " + same_.text() +
                        "; no more records are asked\n");
      tally_.cut = "the chat service failed the same way " + std::to_string(kSameFailuresToGiveUp) +
                   " times";
      return false;
    }
    runs_[saved_count_]->ReleaseOutput();
    // The records started in the slots it freed get their requests out
    // before the next save.
    if (InProgress() > 0) steps_.Drive(std::chrono::milliseconds(0));
    return true;
  }

  // Waits for whatever comes first: a step that ends, a save, or a wait to
  // ask again.
  void Wait() {
    std::chrono::milliseconds wait(1000);
    for (size_t i = saved_count_; i < started_count_; ++i) {
      if (std::optional<Clock::time_point> at = runs_[i]->WakeAt()) {
        wait = std::min(wait, base::MillisecondsUntil(*at, now_));
      }
    }
    steps_.Drive(wait);
  }

  // After a pass cut short: the save under way ends first (after a stop
  // Drive() moves nothing else, and gives up the page-text children at
  // once), then every finished record goes, in order, past the unfinished
  // ones.
  void SaveWhatIsFinished() {
    if (!tally_.cut) return;
    // What stays untouched is given up first: the saves may wait on locks.
    std::vector<int64_t> untouched;
    for (size_t i = saved_count_; i < runs_.size(); ++i) {
      if (runs_[i] && !runs_[i]->ready() && !(i == saved_count_ && (saving_ || head_saved_))) {
        untouched.push_back(runs_[i]->record().ID);
      }
    }
    steps_.LetGo(untouched);
    if (stop_signal_ != 0) steps_.Drive(std::chrono::milliseconds(0));
    while (saving_) steps_.Drive(std::chrono::milliseconds(1000));
    if (head_saved_) {
      tally_.tokens += runs_[saved_count_]->tokens();
      runs_[saved_count_++].reset();
    }
    for (size_t i = saved_count_; i < started_count_; ++i) {
      if (!runs_[i]->ready()) continue;
      runs_[i]->ReleaseOutput();
      tally_.tokens += runs_[i]->tokens();
      tally_.count(Saves(*runs_[i]));
    }
  }

  // Prints the summary line; returns the stop signal, 0 when none came.
  int End() {
    base::WriteStderr(SummaryLine(tally_, steps_.now() - started_at_));
    // A stop that came while the finished records were being saved still
    // says how the job ended.
    return stop_signal_ != 0 ? stop_signal_ : steps_.StopSignal();
  }

 private:
  size_t InProgress() const {
    return static_cast<size_t>(
        std::count_if(runs_.begin() + static_cast<std::ptrdiff_t>(saved_count_),
                      runs_.begin() + static_cast<std::ptrdiff_t>(started_count_),
                      [](const auto& run) { return run->InProgress(); }));
  }
  std::optional<std::string> Saves(RecordRun& run) {
    return SaveRecord(steps_, run.record(), run.ContentAsRead(), std::source_location::current());
  }

  PassSteps& steps_;
  PassShared shared_;
  const size_t slots_;  // records in progress at once
  const Clock::time_point started_at_;
  std::vector<std::unique_ptr<RecordRun>> runs_;
  Tally tally_;
  SameFailures same_;
  int stop_signal_ = 0;
  Clock::time_point now_{};   // when the steps were last advanced
  size_t started_count_ = 0;  // records whose first step was taken
  size_t saved_count_ = 0;    // records saved (or whose save failed), in batch order
  bool saving_ = false;       // the saves of the record at saved_count_ are under way
  bool head_saved_ = false;   // ... and have ended
};

}  // namespace

int loopMaxId(PassSteps& steps, const PassSettings& settings) {
  Pass pass(steps, settings);
  while (!pass.AllSaved() && !pass.StopAsked()) {
    pass.StartWhileSlotsFree();
    pass.Advance();
    pass.SaveHeadWhenReady();
    if (pass.HeadSaved()) {
      if (!pass.MoveOnFromHead()) break;
      continue;
    }
    pass.Wait();
  }
  pass.SaveWhatIsFinished();
  return pass.End();
}

int loopMaxId(const PassSettings& settings) {
  RealSteps steps;
  return loopMaxId(steps, settings);
}

#ifndef NEWSBRIEF_NO_ENTRY_POINT

namespace {

[[noreturn]] void Panic(const std::string& text, std::string_view where) {
  base::WriteStderr("panic: " + text + "\n\n" + std::string(where) + "\n");
  std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and usage errors end here, before any setting is read.
  if (std::optional<int> status = HandleJobCommandLine(argc, argv)) return *status;

  // Output may go to a pipe that closes early; a failed write is ignored
  // rather than ending the run.
  std::signal(SIGPIPE, SIG_IGN);

  base::Result<Settings> settings = ReadSettings(std::getenv);
  if (!settings) Panic(settings.error().text, "start-up: reading the settings");
  if (base::MaybeError error = db::Open(settings->database)) {
    Panic(error->text, "start-up: opening the database");
  }
  if (settings->shared_queue) {
    if (base::MaybeError error = queue::OpenSharedQueue(settings->database)) {
      Panic(error->text, "start-up: opening the shared queue");
    }
  }
  ConfigureQuorbel(settings->chat);
  ConfigurePageText(settings->page_text, settings->page_text_mode);

  PassSettings pass;
  pass.concurrency = settings->concurrency;
  pass.chat_retries = settings->chat.retries;
  pass.chat_bound = settings->chat.timeout;
  pass.retry_wait = openai::RetryWait;
  pass.fetch_retries = settings->fetch_retries;
  pass.fetch_retry_wait = util::FetchRetryWait;
  pass.jitter_seed = std::random_device{}();
  pass.trace = settings->trace;
  // From here on a stop signal ends the pass gracefully: what is finished
  // is saved, and the status says which signal it was.
  base::CatchStopSignals();
  if (const int signal = loopMaxId(pass); signal != 0) return 128 + signal;
  return 0;
}

#endif  // NEWSBRIEF_NO_ENTRY_POINT
