// What became of a batch's records, and the summary line that says it.
#ifndef NEWSBRIEF_PASS_TALLY_H_
#define NEWSBRIEF_PASS_TALLY_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "brief/quorbel.h"
#include "model/t_news.h"

// What became of the batch's records, for the operator's summary line.
struct Tally {
  size_t records = 0;
  int activated = 0, deactivated = 0, pending = 0, not_saved = 0;
  TokenUse tokens;  // what the chat replies reported, over every record
  // Why the pass ended before every record was done, if it did.
  std::optional<std::string> cut;

  // `stored`: the status the save left in the row, nothing when none took effect.
  void count(const std::optional<std::string>& stored) {
    if (!stored) ++not_saved;
    if (stored == model::kStatusActivated) ++activated;
    if (stored == model::kStatusDeactivated) ++deactivated;
    if (stored == model::kStatusPending) ++pending;
  }
  // Records the pass never got to save.
  size_t NotFinished() const {
    return records - static_cast<size_t>(activated + deactivated + pending + not_saved);
  }
};

// "newsbrief: N records: ... T s" and the token use, as loopMaxId() prints
// it at the end of a pass that took `took`.
std::string SummaryLine(const Tally& tally, std::chrono::steady_clock::duration took);

#endif  // NEWSBRIEF_PASS_TALLY_H_
