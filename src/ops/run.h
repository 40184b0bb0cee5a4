// What a run leaves for its monitor: the metrics file, written at the end of
// every real run that read its settings.
#ifndef NEWSBRIEF_OPS_RUN_H_
#define NEWSBRIEF_OPS_RUN_H_

#include <chrono>
#include <optional>
#include <string>

#include "ops/metrics.h"
#include "pass/pass.h"

namespace ops {

// The metrics of a run that ended with `exit_status` after `took`; `report`
// is the pass's, none when the run ended before its pass.
RunMetrics MetricsOfRun(const PassReport* report, int exit_status,
                        std::chrono::steady_clock::duration took);

// Writes them to `path` when there is one; a failure costs one line on
// standard error and nothing else.
void WriteRunMetrics(const std::optional<std::string>& path, const RunMetrics& metrics);

}  // namespace ops

#endif  // NEWSBRIEF_OPS_RUN_H_
