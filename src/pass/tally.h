// What became of a batch's records, and the summary line that says it.
#ifndef NEWSBRIEF_PASS_TALLY_H_
#define NEWSBRIEF_PASS_TALLY_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "brief/quorbel.h"
#include "model/t_news.h"
#include "pass/record_run.h"
#include "queue/left_alone.h"

// What became of the batch's records, for the operator's summary line.
struct Tally {
  size_t records = 0;
  int activated = 0, deactivated = 0, pending = 0, not_saved = 0;
  int left_to_another = 0;    // in a shared queue, records another instance had
  openai::TokenUsage tokens;  // what the chat replies reported, over every record
  // A dry run's records: those that would be asked and the bytes they would
  // send, those skipped, those whose page was not fetched.
  int would_ask = 0, skipped = 0, not_fetched = 0;
  uint64_t would_send = 0;
  // Why the pass ended before every record was done, if it did.
  std::optional<std::string> cut;

  // Adds a record whose saves left `stored` in its row: its status, nothing
  // when no save took effect.
  void Add(const std::optional<std::string>& stored) {
    if (!stored) ++not_saved;
    if (stored == model::kStatusActivated) ++activated;
    if (stored == model::kStatusDeactivated) ++deactivated;
    if (stored == model::kStatusPending) ++pending;
    if (stored == queue::kLeftToAnother) ++left_to_another;
  }
  // A dry run's record that reached its end.
  void CountDry(const RecordRun& run) {
    switch (run.dry_outcome()) {
      case RecordRun::DryOutcome::kWouldAsk:
        ++would_ask;
        would_send += run.dry_bytes();
        break;
      case RecordRun::DryOutcome::kSkipped:
        ++skipped;
        break;
      case RecordRun::DryOutcome::kNotFetched:
        ++not_fetched;
        break;
    }
  }
  // Records the pass never got to save (or, in a dry run, to the end).
  size_t NotFinished() const {
    return records - static_cast<size_t>(activated + deactivated + pending + not_saved +
                                         left_to_another + would_ask + skipped + not_fetched);
  }
};

// "newsbrief: N records: ... T s" and the token use, as loopMaxId() prints
// it at the end of a pass that took `took`; for a dry run, "newsbrief: dry
// run: N records: A would be asked (B bytes), S skipped, F not fetched, T s".
std::string SummaryLine(const Tally& tally, std::chrono::steady_clock::duration took,
                        bool dry_run = false);

#endif  // NEWSBRIEF_PASS_TALLY_H_
