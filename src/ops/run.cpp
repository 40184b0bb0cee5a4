/*
 * Turns the end of a run into RunMetrics and writes them when a path is set. A run without a
 * report still gets its exit status, end time and duration, with the counts at 0.
 */
#include "ops/run.h"

#include "base/output.h"

namespace ops {

RunMetrics MetricsOfRun(const PassReport* report, int exit_status,
                        std::chrono::steady_clock::duration took) {
  RunMetrics metrics;
  metrics.records = NoRecords();
  metrics.exit_status = exit_status;
  // The system clock, since this is Unix time; durations come from the steady clock, which clock
  // changes do not affect.
  metrics.end_seconds =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (report == nullptr) {
    metrics.duration_seconds = std::chrono::duration<double>(took).count();
    return metrics;
  }
  // The summary line's T.
  metrics.duration_seconds = std::chrono::duration<double>(report->took).count();
  // An outcome that matches no name here keeps its 0.
  for (auto& [outcome, count] : metrics.records) {
    if (outcome == "activated") count = static_cast<uint64_t>(report->activated);
    if (outcome == "deactivated") count = static_cast<uint64_t>(report->deactivated);
    if (outcome == "pending") count = static_cast<uint64_t>(report->pending);
    if (outcome == "not_saved") count = static_cast<uint64_t>(report->not_saved);
    if (outcome == "not_finished") count = report->not_finished;
    if (outcome == "left_to_another_instance") {
      count = static_cast<uint64_t>(report->left_to_another);
    }
  }
  // Token counts that the report lacks are written as 0.
  metrics.prompt_tokens = report->tokens.prompt_tokens.value_or(0);
  metrics.completion_tokens = report->tokens.completion_tokens.value_or(0);
  metrics.chat_requests = report->chat_requests;
  metrics.page_fetches = report->page_fetches;
  return metrics;
}

void WriteRunMetrics(const std::optional<std::string>& path, const RunMetrics& metrics) {
  if (!path) return;
  // A failed write is only reported on standard error; nothing is returned, so the caller's exit
  // status does not depend on it.
  if (base::MaybeError error = WriteMetricsFile(*path, metrics)) {
    base::WriteStderr("newsbrief: metrics not written: " + error->text + "\n");
  }
}

}  // namespace ops
