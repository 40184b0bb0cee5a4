// One record's way through the pass: where its text comes from, whether it
// gets a brief, and the lines it prints, step by step:
//
//   waiting -> fetching <-> waiting to fetch -> extracting
//           -> asking <-> waiting to ask -> ready
//
// A record with enough stored text goes from waiting straight to asking; a
// failed fetch (once its retries are spent) or a page with too little text
// goes straight to ready. Ready
// means its Brief and Status are set and its "finish" line is printed; the
// pass then saves it, in batch order.
//
// The lines a record prints are held (HeldOutput) until every record before
// it is saved, so that the output reads as if the records ran one by one.
#ifndef NEWSBRIEF_PASS_RECORD_RUN_H_
#define NEWSBRIEF_PASS_RECORD_RUN_H_

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/t_news.h"
#include "pass/held_output.h"
#include "pass/pass.h"
#include "pass/rate_limit_gate.h"

// What the records of one pass share: the settings, the chat service's rate
// limit, and the jitter of every retry wait.
struct PassShared {
  explicit PassShared(const PassSettings& settings)
      : settings(settings), jitter(settings.jitter_seed) {}

  // A retry wait's jitter, in [0, 1).
  double Jitter() { return std::uniform_real_distribution<double>(0.0, 1.0)(jitter); }

  const PassSettings& settings;
  RateLimitGate chat_gate;
  std::mt19937_64 jitter;
};

class RecordRun {
 public:
  using Clock = std::chrono::steady_clock;

  // What became of a record in a dry run.
  enum class DryOutcome { kWouldAsk, kSkipped, kNotFetched };

  // `trace`: each change of step goes to standard error as it happens.
  // `dry_run`: the record goes up to its chat request, prints "dry-run ID
  // BYTES" in its place and ends there, with no "finish" line.
  RecordRun(model::TNew record, bool trace, bool dry_run = false)
      : record_(std::move(record)), trace_(trace), dry_run_(dry_run) {}
  RecordRun(const RecordRun&) = delete;
  RecordRun& operator=(const RecordRun&) = delete;

  // Takes the first step.
  void Start(PassSteps& steps, PassShared& shared);
  // Acts on an outcome that came in, or a wait that is over, by `now`.
  void Advance(PassSteps& steps, PassShared& shared, Clock::time_point now);

  // After a stop: a reply that has come in is acted on as Advance() would,
  // but nothing is sent or started (a reply that calls for a retry leaves
  // the record unfinished).
  void TakeReply(PassShared& shared, Clock::time_point now);

  // A step of the record is under way (a send, a child, a wait to retry).
  bool InProgress() const { return stage_ != Stage::kWaiting && stage_ != Stage::kReady; }
  bool ready() const { return stage_ == Stage::kReady; }
  // When a wait to fetch again or to ask (again) ends, while there is one.
  std::optional<Clock::time_point> WakeAt() const;

  // Every record before it is saved: its held lines are written, and the
  // lines it prints from now on go out at once.
  void ReleaseOutput() { output_.Release(); }

  // The record as its steps left it, and the text the select delivered when
  // a page's text has replaced it (a short text: only those are replaced).
  model::TNew& record() { return record_; }
  const std::optional<std::string>& ContentAsRead() const { return content_as_read_; }
  // The tokens the record's chat replies reported using.
  const openai::TokenUsage& tokens() const { return tokens_; }

  // In a dry run, once ready: what became of the record, and the bytes its
  // request would have carried.
  DryOutcome dry_outcome() const { return dry_outcome_; }
  size_t dry_bytes() const { return dry_bytes_; }

  // A chat request went out for the record.
  bool asked() const { return first_asked_.has_value(); }
  // The record ended "Pending" on a chat failure that the service would give
  // again for the same request (a full answer that may not pass).
  const openai::ChatFailure* LastingFailure() const;

 private:
  enum class Stage {
    kWaiting,
    kFetching,
    kWaitingToFetch,
    kExtracting,
    kAsking,
    kWaitingToAsk,
    kReady
  };

  static std::string_view StageName(Stage stage);
  // The one writer of stage_.
  void Enter(Stage next);
  void Fetch(PassSteps& steps, Clock::time_point now);
  void OnPage(util::Page page, PassSteps& steps, PassShared& shared, Clock::time_point now);
  // The fetch and the chat request have one shape of retry: true when the
  // failure may pass, a retry is left and its wait ends within the record's
  // bound; the record then waits to take the step again.
  bool WaitToFetchAgain(const util::Page& failed, PassShared& shared, Clock::time_point now);
  void OnText(base::Result<std::string> text, PassSteps& steps, PassShared& shared,
              Clock::time_point now);
  void Ask(PassSteps& steps, PassShared& shared, Clock::time_point now);
  void OnAnswer(BriefOutcome answer, PassShared& shared, Clock::time_point now);
  bool WaitToAskAgain(const openai::ChatFailure& failure, PassShared& shared,
                      Clock::time_point now);
  void GiveUp();
  // The record's verdict: "Activated" with a brief, "Deactivated" without.
  void Finish(std::string brief);
  // No verdict yet: the record stays "Pending" for a later run.
  void LeavePending();
  // The one writer of the record's Brief and Status; prints "finish".
  void Settle(std::string brief, std::string_view status);

  model::TNew record_;
  std::optional<std::string> content_as_read_;
  Stage stage_ = Stage::kWaiting;
  bool trace_ = false;
  bool dry_run_ = false;
  DryOutcome dry_outcome_ = DryOutcome::kSkipped;
  size_t dry_bytes_ = 0;

  // Outcomes handed over by the steps' `done`, acted on by Advance().
  std::optional<util::Page> page_;
  std::optional<base::Result<std::string>> text_;
  std::optional<BriefOutcome> answer_;

  // Page fetches: when the first went out, how many went again, when the
  // next may go.
  std::optional<Clock::time_point> first_fetched_;
  int fetch_retries_ = 0;
  Clock::time_point fetch_at_{};

  // Chat requests: when the first went out, how many went again, when the
  // next may go, and the last failure (printed if no later answer succeeds).
  std::optional<Clock::time_point> first_asked_;
  int ask_retries_ = 0;
  Clock::time_point ask_at_{};
  std::optional<openai::ChatFailure> last_failure_;
  openai::TokenUsage tokens_;

  HeldOutput output_;
};

#endif  // NEWSBRIEF_PASS_RECORD_RUN_H_
