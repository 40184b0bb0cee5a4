// The run's metrics as a Prometheus text file (NEWSBRIEF_METRICS_FILE), for
// node_exporter's textfile collector.
//
// The file is written whole or not at all: into a temporary file in the same
// folder (".NAME.XXXXXX", which the collector skips), then renamed over the
// old one, mode 0644. The time of the last run that exited 0 is carried over
// from the old file when this run did not exit 0.
#ifndef NEWSBRIEF_OPS_METRICS_H_
#define NEWSBRIEF_OPS_METRICS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace ops {

// What a run reports.
struct RunMetrics {
  // Records by outcome, in the order the file lists them ("activated", ...).
  std::vector<std::pair<std::string, uint64_t>> records;
  double duration_seconds = 0;
  double end_seconds = 0;  // Unix time
  int exit_status = 0;
  uint64_t prompt_tokens = 0, completion_tokens = 0;
  uint64_t chat_requests = 0;
  uint64_t page_fetches = 0;
};

// The outcomes every run reports, all 0 for a run that ended at start-up.
std::vector<std::pair<std::string, uint64_t>> NoRecords();

// The file's text, with `last_success` (Unix time) when there was one.
std::string MetricsText(const RunMetrics& metrics, std::optional<double> last_success);

// The last success that a metrics file's text records, if any.
std::optional<double> LastSuccess(std::string_view text);

// Writes the file at `path` for `metrics`; the error says why it could not.
base::MaybeError WriteMetricsFile(const std::string& path, const RunMetrics& metrics);

}  // namespace ops

#endif  // NEWSBRIEF_OPS_METRICS_H_
