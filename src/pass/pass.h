// The pass: one run over a batch of pending news records.
//
// The pass is written against PassSteps, the operations it is made of, so it
// runs unchanged on the real store, fetcher, extractor and generator (in the
// program) and on stand-ins (in the pass's tests). The steps that wait on
// the outside world (a page fetch, a page's text, a brief) are started and
// later finished from Drive(), so that several records can be in progress at
// once on one thread; the select and the saves run one at a time, in order.
#ifndef NEWSBRIEF_PASS_PASS_H_
#define NEWSBRIEF_PASS_PASS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "brief/quorbel.h"
#include "db/db.h"
#include "model/content_threshold.h"
#include "model/t_news.h"
#include "openai/client.h"
#include "util/get_html.h"

inline constexpr int64_t kBatchSize = 100;
inline constexpr std::string_view kContainerSelector = "body";

class PassSteps {
 public:
  template <typename T>
  using Done = std::function<void(T)>;

  virtual ~PassSteps() = default;
  virtual db::Selected SelectPending(int64_t limit, std::source_location where) = 0;
  virtual db::MaybeSaveError Save(model::TNew& record, std::source_location where) = 0;
  // Whether saving `record` with a brief of `brief_bytes` bytes would go over
  // the database server's max_allowed_packet (db::SaveOverrun); by default
  // every save fits.
  virtual std::optional<db::PacketOverrun> SaveOverrun(const model::TNew& record,
                                                       size_t brief_bytes) {
    (void)record;
    (void)brief_bytes;
    return std::nullopt;
  }

  // Each start hands its outcome to `done` exactly once, from a later Drive().
  virtual void StartFetch(const std::string& url, Done<util::Page> done) = 0;
  // The text of a fetched page, or why there is none (the extraction crashed
  // or went over its limits; base::ErrorKind::kJobShortage: it could not be
  // tried). The page's Content-Type field may name the legacy encoding to
  // decode from. Returns a line for standard error that belongs with the
  // record (the text is taken in the job's own process), or "".
  virtual std::string StartPageText(util::Page page, Done<base::Result<std::string>> done) = 0;
  // How many bytes of `content` StartBrief() would send (the article text
  // may be cut to a bound); by default all of them.
  virtual size_t BriefInputBytes(const std::string& content) { return content.size(); }
  // One chat request for a brief of `content`, bounded by `bound` as a whole.
  virtual void StartBrief(const std::string& content, std::chrono::milliseconds bound,
                          Done<BriefOutcome> done) = 0;
  // Runs `saves` (one record's saves, which may wait on the database) beside
  // the steps in flight; `done` gets what it returns. One runs at a time. By
  // default it runs at once, before this returns.
  virtual void StartSaves(std::function<std::optional<std::string>()> saves,
                          Done<std::optional<std::string>> done) {
    done(saves());
  }
  // Moves the started steps along for at most `wait`, returning sooner when
  // one ended or a stop was asked for, and calls the `done` of each that
  // ended. Once a stop has been asked for, it only waits for the saves,
  // after one look at the chat requests without waiting, whose replies
  // already there are read and handed over.
  virtual void Drive(std::chrono::milliseconds wait) = 0;
  // The signal that asked the pass to stop (SIGTERM, SIGINT), 0 while none has.
  virtual int StopSignal() { return 0; }
  // The pass leaves these records untouched: whatever holds them for this
  // instance (a shared queue's claims) is given up at once.
  virtual void LetGo(std::span<const int64_t> /*ids*/) {}
  // The time, for the pass's waits and bounds: the steady clock, or a clock
  // a test steps.
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
};

// When a failed chat request is sent again: the wait before retry number
// `retry` (1 for the first), or nothing; `jitter` is in [0, 1).
using RetryPolicy = std::function<std::optional<std::chrono::milliseconds>(
    const openai::ChatFailure& failure, int retry, double jitter)>;

// When a failed page fetch is tried again: the wait before retry number
// `retry` (1 for the first), or nothing; `jitter` is in [0, 1).
using FetchRetryPolicy = std::function<std::optional<std::chrono::milliseconds>(
    const util::Page& failed, int retry, double jitter)>;

struct PassSettings {
  int concurrency = 1;   // records in progress at once
  int chat_retries = 0;  // times one chat request may be sent again
  // Bound on one record's chat requests, from the first send to the end of
  // the last answer; a retry wait that would end past it is not taken.
  std::chrono::milliseconds chat_bound = kChatBound;
  RetryPolicy retry_wait;  // unset: nothing is sent again
  int fetch_retries = 0;   // times one page fetch may be tried again
  // A fetch retry is taken only when its wait and a whole try (at most
  // fetch_try_bound) end within fetch_bound of the page's first try.
  std::chrono::milliseconds fetch_try_bound = util::kPageTryBound;
  std::chrono::milliseconds fetch_bound = util::kPageBound;
  FetchRetryPolicy fetch_retry_wait;  // unset: no page is fetched again
  uint64_t jitter_seed = 0;
  // Each record's change of step traced on standard error.
  bool trace = false;
  // The pass goes up to the chat requests and no further: each record that
  // would be asked prints "dry-run ID BYTES" instead; nothing is sent to the
  // chat service, no "finish" line is printed and no row is written.
  bool dry_run = false;
};

// How a pass went, for the run's metrics.
struct PassReport {
  size_t records = 0;
  int activated = 0, deactivated = 0, pending = 0, not_saved = 0;
  size_t not_finished = 0;
  int left_to_another = 0;  // in a shared queue, records another instance had
  openai::TokenUsage tokens;
  std::chrono::steady_clock::duration took{};
  uint64_t chat_requests = 0;  // retries included
  uint64_t page_fetches = 0;   // tries, retries included
  // A stop came while the select still waited (on a table lock, say): its
  // thread still holds the database handle, which exit()'s destructors would
  // take down under it, so the process must end with _Exit.
  bool select_abandoned = false;
};

// Saves the working record of one turn of the pass and prints a "save" line
// for each failure; `content_as_read` is the text the select delivered when
// the record's own text has replaced it (nothing when it still holds it).
//
// A save that fails on the data itself (db::IsDataError: a text too long for
// its column under a strict SQL mode, a text the column's character set
// refuses, ...) would fail the same way on every later run, and the record,
// still "Pending", would keep its place at the head of the queue for good.
// So after its "save" line the record is saved once more, in a transaction of
// its own, as "Deactivated" with an empty brief and `url` and `content` as
// read (the working record is changed to that). If that fails too, its
// "save" line follows and the record stays "Pending". Any other failure (a
// lost connection, a lock wait) leaves the record "Pending" for a later run,
// unless it was the commit's answer that was lost: then the commit may have
// taken effect all the same. A save that cannot fit the server's
// max_allowed_packet (a brief too long for it) is not tried: its
// PacketOverrunLine() goes to standard error and the record is saved
// "Deactivated" as above, without a "save" line. Log entries of the store are attributed to
// `where`, the caller's line. Returns the status the row now has, or nothing
// when no save took effect.
std::optional<std::string> SaveRecord(PassSteps& steps, model::TNew& working,
                                      const std::optional<std::string>& content_as_read,
                                      std::source_location where = std::source_location::current());

// The brief a record's save is sized for before the chat service is asked:
// 300 characters of at most 4 bytes each, with room to spare.
inline constexpr size_t kBriefBytesAhead = 2048;

// The line on standard error for a record whose save cannot fit the
// database server's max_allowed_packet, and which is therefore saved
// "Deactivated" with its content as read.
std::string PacketOverrunLine(int64_t id, const db::PacketOverrun& overrun);

// How many records in a row may fail the same lasting way (the chat service
// answered in full, and would answer the same request the same way: a wrong
// key, an unknown model, ...) before the pass asks no more.
inline constexpr int kSameFailuresToGiveUp = 3;

// Runs the pass on `steps`. At its end one summary line goes to standard
// error: "newsbrief: N records: A activated, D deactivated, P left pending,
// F not saved, T s", with ", U not finished (WHY)" before the time when the
// pass ended early, and ", P prompt + C completion tokens" (summed over the
// chat replies) after it when a reply reported its token use (a kind of
// count that no reply reported is left out: ", P prompt tokens").
//
// It ends early on a stop signal, or when kSameFailuresToGiveUp records in a
// row (in record order) failed the same lasting way, after one line on
// standard error naming the failure. Then no record is started and no request
// sent any more; a reply already in when the stop is seen is taken (its
// record is finished), the other requests in flight are abandoned, their
// records left untouched and "Pending" without a line; the finished records
// are printed and saved in record order, also those behind an unfinished
// one. A stop that comes during the select ends the pass as stopped, with
// whatever batch it delivered (none, for the real select, which is given up). Returns
// the stop signal, 0 when there was none.
//
// A dry run (PassSettings::dry_run) ends with "newsbrief: dry run: N records:
// A would be asked (B bytes), S skipped, F not fetched, T s" instead. When
// `report` is given, it gets how the pass went.
int loopMaxId(PassSteps& steps, const PassSettings& settings, PassReport* report = nullptr);

#endif  // NEWSBRIEF_PASS_PASS_H_
