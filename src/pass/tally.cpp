#include "pass/tally.h"

#include <cstdio>

namespace {

// ", P prompt + C completion tokens" when a reply reported its token use;
// ", P prompt tokens" or ", C completion tokens" when no reply reported the
// other kind.
std::string TokenUseText(const TokenUse& tokens) {
  std::string counts;
  if (tokens.prompt_reported) counts = std::to_string(tokens.prompt) + " prompt";
  if (tokens.completion_reported) {
    if (!counts.empty()) counts += " + ";
    counts += std::to_string(tokens.completion) + " completion";
  }
  return counts.empty() ? "" : ", " + counts + " tokens";
}

}  // namespace

std::string SummaryLine(const Tally& tally, std::chrono::steady_clock::duration took) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(took).count());
  std::string line = "newsbrief: " + std::to_string(tally.records) +
                     " records: " + std::to_string(tally.activated) + " activated, " +
                     std::to_string(tally.deactivated) + " deactivated, " +
                     std::to_string(tally.pending) + " left pending, " +
                     std::to_string(tally.not_saved) + " not saved, ";
  if (tally.cut) {
    line += std::to_string(tally.NotFinished()) + " not finished (" + *tally.cut + "), ";
  }
  return line + seconds + " s" + TokenUseText(tally.tokens) + "\n";
}
