#include "pass/record_run.h"

#include <unistd.h>

#include <algorithm>

#include "base/output.h"
#include "base/progress_line.h"
#include "base/time_left.h"
#include "page_text/page_text.h"

namespace {

// A request's bound: what is left of the record's, but never none (a bound of
// 0 would mean no bound at all).
std::chrono::milliseconds BoundLeft(std::chrono::steady_clock::time_point end,
                                    std::chrono::steady_clock::time_point now) {
  return std::max(base::MillisecondsUntil(end, now), std::chrono::milliseconds(1));
}

}  // namespace

std::string_view RecordRun::StageName(Stage stage) {
  switch (stage) {
    case Stage::kWaiting:
      return "waiting";
    case Stage::kFetching:
      return "fetching";
    case Stage::kWaitingToFetch:
      return "waiting to fetch";
    case Stage::kExtracting:
      return "extracting";
    case Stage::kAsking:
      return "asking";
    case Stage::kWaitingToAsk:
      return "waiting to ask";
    case Stage::kReady:
      return "ready";
  }
  return "";
}

void RecordRun::Enter(Stage next) {
  if (trace_ && next != stage_) {
    // Straight to standard error, not held with the record's lines: a trace
    // shows when each change happened.
    base::WriteStderr("newsbrief: trace: record " + std::to_string(record_.ID) + ": " +
                      std::string(StageName(stage_)) + " -> " + std::string(StageName(next)) +
                      "\n");
  }
  stage_ = next;
}

void RecordRun::Start(PassSteps& steps, PassShared& shared) {
  if (record_.Content.size() >= kContentThreshold) {
    // The stored text goes to the generator byte for byte, without cleaning.
    Ask(steps, shared, steps.now());
    return;
  }
  Fetch(steps, steps.now());
}

void RecordRun::Advance(PassSteps& steps, PassShared& shared, Clock::time_point now) {
  switch (stage_) {
    case Stage::kFetching: {
      if (!page_) return;
      util::Page page = std::move(*page_);
      page_.reset();
      OnPage(std::move(page), steps, shared, now);
      return;
    }
    case Stage::kWaitingToFetch:
      if (now >= fetch_at_) Fetch(steps, now);
      return;
    case Stage::kExtracting: {
      if (!text_) return;
      base::Result<std::string> text = std::move(*text_);
      text_.reset();
      OnText(std::move(text), steps, shared, now);
      return;
    }
    case Stage::kAsking: {
      if (!answer_) return;
      BriefOutcome answer = std::move(*answer_);
      answer_.reset();
      OnAnswer(std::move(answer), shared, now);
      return;
    }
    case Stage::kWaitingToAsk:
      if (now >= ask_at_) Ask(steps, shared, now);
      return;
    case Stage::kWaiting:
    case Stage::kReady:
      return;
  }
}

void RecordRun::TakeReply(PassShared& shared, Clock::time_point now) {
  if (stage_ != Stage::kAsking || !answer_) return;
  BriefOutcome answer = std::move(*answer_);
  answer_.reset();
  OnAnswer(std::move(answer), shared, now);
}

const openai::ChatFailure* RecordRun::LastingFailure() const {
  if (stage_ != Stage::kReady || !last_failure_ || record_.Status != model::kStatusPending) {
    return nullptr;
  }
  const openai::ChatFailure& failure = *last_failure_;
  const bool lasting =
      LeavesRecordPending(failure) && !failure.worth_retrying && failure.answered_whole;
  return lasting ? &failure : nullptr;
}

std::optional<RecordRun::Clock::time_point> RecordRun::WakeAt() const {
  if (stage_ == Stage::kWaitingToFetch) return fetch_at_;
  if (stage_ == Stage::kWaitingToAsk) return ask_at_;
  return std::nullopt;
}

void RecordRun::Fetch(PassSteps& steps, Clock::time_point now) {
  if (!first_fetched_) first_fetched_ = now;
  Enter(Stage::kFetching);
  steps.StartFetch(record_.Url, [this](util::Page page) { page_ = std::move(page); });
}

void RecordRun::OnPage(util::Page page, PassSteps& steps, PassShared& shared,
                       Clock::time_point now) {
  if (page.error) {
    if (WaitToFetchAgain(page, shared, now)) return;
    // The bytes that came with a failed fetch are not used. Only the last
    // failure's line is printed: one line per record, as without retries. A
    // fetch the job could not even try says nothing about the page.
    output_.Print(STDOUT_FILENO, ProgressLine("get Html false", {page.error->text}));
    dry_outcome_ = DryOutcome::kNotFetched;
    if (page.error->kind == base::ErrorKind::kJobShortage) {
      LeavePending();
    } else {
      Finish("");
    }
    return;
  }
  Enter(Stage::kExtracting);
  std::string notice = steps.StartPageText(
      std::move(page), [this](base::Result<std::string> text) { text_ = std::move(text); });
  if (!notice.empty()) output_.Print(STDERR_FILENO, std::move(notice));
}

bool RecordRun::WaitToFetchAgain(const util::Page& failed, PassShared& shared,
                                 Clock::time_point now) {
  const PassSettings& settings = shared.settings;
  if (!failed.worth_retrying || fetch_retries_ >= settings.fetch_retries ||
      !settings.fetch_retry_wait) {
    return false;
  }
  std::optional<std::chrono::milliseconds> wait =
      settings.fetch_retry_wait(failed, fetch_retries_ + 1, shared.Jitter());
  // Each try keeps its whole bound, and all of them end within the page's.
  if (!wait || now + *wait + settings.fetch_try_bound > *first_fetched_ + settings.fetch_bound) {
    return false;
  }
  ++fetch_retries_;
  fetch_at_ = now + *wait;
  Enter(Stage::kWaitingToFetch);
  return true;
}

void RecordRun::OnText(base::Result<std::string> text, PassSteps& steps, PassShared& shared,
                       Clock::time_point now) {
  if (!text) {
    // Handled as a page with no text; the stored content stays. An
    // extraction the job could not even try leaves the record for later.
    output_.Print(STDERR_FILENO, PageTextFailureLine(record_.ID, text.error()));
    if (text.error().kind == base::ErrorKind::kJobShortage) {
      dry_outcome_ = DryOutcome::kNotFetched;
      LeavePending();
      return;
    }
  } else {
    // Whatever the page gave replaces the stored text, an empty text too.
    content_as_read_ = std::move(record_.Content);
    record_.Content = std::move(*text);
    if (record_.Content.size() >= kContentThreshold) {
      Ask(steps, shared, now);
      return;
    }
  }
  output_.Print(STDOUT_FILENO, ProgressLine("skip", {std::to_string(record_.ID)}));
  Finish("");
}

void RecordRun::Ask(PassSteps& steps, PassShared& shared, Clock::time_point now) {
  if (!first_asked_) {
    if (std::optional<db::PacketOverrun> overrun = steps.SaveOverrun(record_, kBriefBytesAhead)) {
      // A brief could never be saved: the service is not asked, and the
      // record leaves the queue with what was read.
      output_.Print(STDERR_FILENO, PacketOverrunLine(record_.ID, *overrun));
      if (content_as_read_) record_.Content = std::move(*content_as_read_);
      content_as_read_.reset();
      Finish("");
      return;
    }
  }
  if (dry_run_) {
    dry_outcome_ = DryOutcome::kWouldAsk;
    dry_bytes_ = steps.BriefInputBytes(record_.Content);
    output_.Print(STDOUT_FILENO, "dry-run " + std::to_string(record_.ID) + " " +
                                     std::to_string(dry_bytes_) + "\n");
    Enter(Stage::kReady);
    return;
  }
  const std::chrono::milliseconds bound = shared.settings.chat_bound;
  if (shared.chat_gate.closed(now)) {
    if (first_asked_ && shared.chat_gate.OpensAt() >= *first_asked_ + bound) {
      // The pause outlasts this record's bound: its last failure stands.
      GiveUp();
      return;
    }
    Enter(Stage::kWaitingToAsk);
    ask_at_ = shared.chat_gate.OpensAt();
    return;
  }
  if (!first_asked_) first_asked_ = now;
  Enter(Stage::kAsking);
  steps.StartBrief(record_.Content, BoundLeft(*first_asked_ + bound, now),
                   [this](BriefOutcome answer) { answer_ = std::move(answer); });
}

void RecordRun::OnAnswer(BriefOutcome answer, PassShared& shared, Clock::time_point now) {
  tokens_ += answer.tokens;
  if (!answer.failure) {
    Finish(std::move(answer.text));
    return;
  }
  last_failure_ = std::move(answer.failure);
  if (WaitToAskAgain(*last_failure_, shared, now)) return;
  GiveUp();
}

bool RecordRun::WaitToAskAgain(const openai::ChatFailure& failure, PassShared& shared,
                               Clock::time_point now) {
  const PassSettings& settings = shared.settings;
  if (!failure.worth_retrying || ask_retries_ >= settings.chat_retries || !settings.retry_wait) {
    return false;
  }
  std::optional<std::chrono::milliseconds> wait =
      settings.retry_wait(failure, ask_retries_ + 1, shared.Jitter());
  // The wait, and the pause of a rate limit, end within the record's bound.
  const Clock::time_point end = *first_asked_ + settings.chat_bound;
  if (!wait || now + *wait >= end) return false;
  // A rate limit holds back every new request of the pass, not only this
  // record's.
  if (failure.status == 429) shared.chat_gate.CloseUntil(now + *wait);
  const Clock::time_point at = std::max(now + *wait, shared.chat_gate.OpensAt());
  if (at >= end) return false;
  ++ask_retries_;
  ask_at_ = at;
  Enter(Stage::kWaitingToAsk);
  return true;
}

void RecordRun::GiveUp() {
  // Only the last failure's line is printed: one line per record, as when
  // nothing is sent again.
  output_.Print(STDOUT_FILENO, ChatErrorLine(*last_failure_));
  if (LeavesRecordPending(*last_failure_)) {
    LeavePending();
  } else {
    Finish("");
  }
}

void RecordRun::Finish(std::string brief) {
  const std::string_view status =
      brief.empty() ? model::kStatusDeactivated : model::kStatusActivated;
  Settle(std::move(brief), status);
}

void RecordRun::LeavePending() { Settle("", model::kStatusPending); }

void RecordRun::Settle(std::string brief, std::string_view status) {
  record_.Brief = std::move(brief);
  record_.Status = status;
  if (!dry_run_) {
    output_.Print(STDOUT_FILENO, ProgressLine("finish", {std::to_string(record_.ID), record_.Brief,
                                                         record_.Status}));
  }
  Enter(Stage::kReady);
}
