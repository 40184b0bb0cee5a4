/*
 * Turns a Tally and the time a pass took into one newline-ended line. A dry run and a real run are
 * worded separately and share the reason for a cut and the seconds, while token use is added to
 * the real run's line alone. Zero counts are printed too, except for records left to another
 * instance.
 */
#include "pass/tally.h"

#include <cstdio>

namespace {

// ", P prompt + C completion tokens" when a reply reported its token use;
// ", P prompt tokens" or ", C completion tokens" when no reply reported the
// other kind.
std::string TokenUsageText(const openai::TokenUsage& tokens) {
  // Stays empty when neither kind was reported, and the summary then ends after the seconds.
  std::string counts;
  if (tokens.prompt_tokens) counts = std::to_string(*tokens.prompt_tokens) + " prompt";
  if (tokens.completion_tokens) {
    if (!counts.empty()) counts += " + ";
    counts += std::to_string(*tokens.completion_tokens) + " completion";
  }
  return counts.empty() ? "" : ", " + counts + " tokens";
}

}  // namespace

std::string SummaryLine(const Tally& tally, std::chrono::steady_clock::duration took,
                        bool dry_run) {
  char seconds[32];
  // One decimal: 12340 ms gives "12.3".
  std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(took).count());
  if (dry_run) {
    std::string line = "newsbrief: dry run: " + std::to_string(tally.records) +
                       " records: " + std::to_string(tally.would_ask) + " would be asked (" +
                       std::to_string(tally.would_send) + " bytes), " +
                       std::to_string(tally.skipped) + " skipped, " +
                       std::to_string(tally.not_fetched) + " not fetched, ";
    if (tally.cut) {
      line += std::to_string(tally.NotFinished()) + " not finished (" + *tally.cut + "), ";
    }
    return line + seconds + " s\n";
  }
  std::string line = "newsbrief: " + std::to_string(tally.records) +
                     " records: " + std::to_string(tally.activated) + " activated, " +
                     std::to_string(tally.deactivated) + " deactivated, " +
                     std::to_string(tally.pending) + " left pending, " +
                     std::to_string(tally.not_saved) + " not saved, ";
  if (tally.left_to_another > 0) {
    line += std::to_string(tally.left_to_another) + " left to another instance, ";
  }
  if (tally.cut) {
    // Depends on `cut`, not on the count, so "0 not finished" can appear. With 10 records, 6
    // activated, 1 pending and the rest zero, it says 3.
    line += std::to_string(tally.NotFinished()) + " not finished (" + *tally.cut + "), ";
  }
  return line + seconds + " s" + TokenUsageText(tally.tokens) + "\n";
}
