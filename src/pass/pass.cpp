// The pass: the saves of one record, and the loop that takes a batch's
// records through their steps, several at once, and saves them in order.
#include "pass/pass.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/progress_line.h"
#include "base/stop_signal.h"
#include "base/time_left.h"
#include "db/db.h"
#include "model/t_news.h"
#include "pass/counting_steps.h"
#include "pass/record_run.h"
#include "pass/same_failures.h"
#include "pass/tally.h"
#include "queue/left_alone.h"

std::string PacketOverrunLine(int64_t id, const db::PacketOverrun& overrun) {
  return "newsbrief: record " + std::to_string(id) + ": " + std::to_string(overrun.over) +
         " bytes over the server's max_allowed_packet of " + std::to_string(overrun.limit) + "\n";
}

std::optional<std::string> SaveRecord(PassSteps& steps, model::TNew& working,
                                      const std::optional<std::string>& content_as_read,
                                      std::source_location where) {
  if (std::optional<db::PacketOverrun> overrun = steps.SaveOverrun(working, working.Brief.size())) {
    // It could only fail, on every run: the record leaves the queue as read.
    base::WriteStderr(PacketOverrunLine(working.ID, *overrun));
  } else {
    db::MaybeSaveError error = steps.Save(working, where);
    if (!error) return working.Status;
    if (error->left_to_another) return std::string(queue::kLeftToAnother);  // its line is out
    base::WriteStdout(ProgressLine("save", {error->text}));
    if (!db::IsDataError(*error)) return std::nullopt;
  }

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

using Clock = std::chrono::steady_clock;

// The longest the loop waits in one Drive(). Drive() returns as soon as a
// step ends, a save ends or a stop comes; the bound only has the loop look
// at its records again at least once a second, whatever the steps do.
constexpr std::chrono::milliseconds kLongestWait(1000);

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
      runs_.push_back(
          std::make_unique<RecordRun>(std::move(record), settings.trace, settings.dry_run));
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
    if (head_save_ != HeadSave::kNone || saved_count_ == started_count_ ||
        !runs_[saved_count_]->ready()) {
      return;
    }
    if (shared_.settings.dry_run) {
      // Nothing is written: the record only counts.
      tally_.CountDry(*runs_[saved_count_]);
      EnterHeadSave(HeadSave::kDone);
      return;
    }
    EnterHeadSave(HeadSave::kUnderWay);
    steps_.StartSaves([this, &run = *runs_[saved_count_]] { return Saves(run); },
                      [this](std::optional<std::string> stored) {
                        tally_.Add(stored);
                        EnterHeadSave(HeadSave::kDone);
                      });
  }

  bool HeadSaved() const { return head_save_ == HeadSave::kDone; }

  // The saved head leaves; the next record's lines go out. False when the
  // pass ends here: every record saved, or the chat service failing the
  // same lasting way too often.
  bool MoveOnFromHead() {
    EnterHeadSave(HeadSave::kNone);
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
    std::chrono::milliseconds wait = kLongestWait;
    for (size_t i = saved_count_; i < started_count_; ++i) {
      if (std::optional<Clock::time_point> at = runs_[i]->WakeAt()) {
        wait = std::min(wait, base::MillisecondsUntil(*at, now_));
      }
    }
    steps_.Drive(wait);
  }

  // After a pass cut short: the save under way ends first (after a stop
  // Drive() reads the replies already there, moves nothing else, and gives
  // up the page-text children at once), then every finished record goes, in
  // order, past the unfinished ones; a record whose reply came with the stop
  // is finished.
  void SaveWhatIsFinished() {
    if (!tally_.cut) return;
    if (stop_signal_ != 0) {
      steps_.Drive(std::chrono::milliseconds(0));
      for (size_t i = saved_count_; i < started_count_; ++i) {
        runs_[i]->TakeReply(shared_, steps_.now());
      }
    }
    // What stays untouched is given up next, before the saves, which may
    // wait on locks.
    std::vector<int64_t> untouched;
    for (size_t i = saved_count_; i < runs_.size(); ++i) {
      if (runs_[i] && !runs_[i]->ready() && !(i == saved_count_ && head_save_ != HeadSave::kNone)) {
        untouched.push_back(runs_[i]->record().ID);
      }
    }
    steps_.LetGo(untouched);
    while (head_save_ == HeadSave::kUnderWay) steps_.Drive(kLongestWait);
    if (head_save_ == HeadSave::kDone) {
      EnterHeadSave(HeadSave::kNone);
      tally_.tokens += runs_[saved_count_]->tokens();
      runs_[saved_count_++].reset();
    }
    for (size_t i = saved_count_; i < started_count_; ++i) {
      if (!runs_[i]->ready()) continue;
      runs_[i]->ReleaseOutput();
      tally_.tokens += runs_[i]->tokens();
      if (shared_.settings.dry_run) {
        tally_.CountDry(*runs_[i]);
        continue;
      }
      tally_.Add(Saves(*runs_[i]));
    }
  }

  // Prints the summary line and fills `report` when given; returns the stop
  // signal, 0 when none came.
  int End(PassReport* report) {
    const Clock::duration took = steps_.now() - started_at_;
    base::WriteStderr(SummaryLine(tally_, took, shared_.settings.dry_run));
    if (report != nullptr) {
      report->records = tally_.records;
      report->activated = tally_.activated;
      report->deactivated = tally_.deactivated;
      report->pending = tally_.pending;
      report->not_saved = tally_.not_saved;
      report->left_to_another = tally_.left_to_another;
      report->not_finished = tally_.NotFinished();
      report->tokens = tally_.tokens;
      report->took = took;
    }
    // A stop that came while the finished records were being saved still
    // says how the job ended.
    return stop_signal_ != 0 ? stop_signal_ : steps_.StopSignal();
  }

 private:
  // Where the saves of the record at saved_count_, the head, are.
  enum class HeadSave {
    kNone,      // not started: the head is not ready, or was just moved on from
    kUnderWay,  // handed to StartSaves()
    kDone,      // ended; the pass moves on from the head
  };

  // The one writer of head_save_.
  void EnterHeadSave(HeadSave next) { head_save_ = next; }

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
  HeadSave head_save_ = HeadSave::kNone;
};

}  // namespace

int loopMaxId(PassSteps& real_steps, const PassSettings& settings, PassReport* report) {
  CountingSteps steps(real_steps);
  Pass pass(steps, settings);
  // A stop is looked at first: one that came during the select ends even an
  // empty pass as stopped.
  while (!pass.StopAsked() && !pass.AllSaved()) {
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
  const int signal = pass.End(report);
  if (report != nullptr) {
    report->chat_requests = steps.chat_requests();
    report->page_fetches = steps.page_fetches();
  }
  return signal;
}
