// Start-up: the command line, the settings, the database, then one pass.
//
// A run opens the database, makes one pass over at most 100 "Pending" news
// records and exits with status 0, whatever became of the records. A
// start-up failure (unusable settings, a database that cannot be opened) ends
// it early, with "panic: " on standard error and status 2; a stop signal
// during the pass ends it with 128 + the signal's number. With
// NEWSBRIEF_METRICS_FILE set, a run leaves its metrics there as it ends.
// --check tests the set-up instead (status 0 or 1); --dry-run makes the pass
// up to the chat requests and writes nothing.
#include <malloc.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/output.h"
#include "base/stop_signal.h"
#include "config/command_line.h"
#include "config/settings.h"
#include "db/db.h"
#include "net/client_settings.h"
#include "openai/retry.h"
#include "ops/check.h"
#include "ops/run.h"
#include "pass/pass.h"
#include "pass/real_steps.h"
#include "queue/claims.h"
#include "util/get_html.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Panic(const std::string& text, std::string_view where) {
  base::WriteStderr("panic: " + text + "\n\n" + std::string(where) + "\n");
  std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point started = Clock::now();
  // --help, --version and usage errors end here, before any setting is read.
  JobMode mode = JobMode::kRun;
  if (std::optional<int> status = HandleJobCommandLine(argc, argv, mode)) return *status;

  // Output may go to a pipe that closes early; a failed write is ignored
  // rather than ending the run.
  std::signal(SIGPIPE, SIG_IGN);
  // One malloc arena for every thread: the job's threads (the select's, the
  // saves', the resolver's) allocate little, and a page-text child's memory
  // limit counts from the job's address space, which each further arena
  // would grow by 64 MiB it never uses.
  mallopt(M_ARENA_MAX, 1);

  base::Result<Settings> settings = ReadSettings(std::getenv);
  if (mode == JobMode::kCheck) {
    if (!settings) {
      // The check's own line, not a panic: it goes on standard output.
      base::WriteStdout("check settings: FAIL " + settings.error().text + "\n");
      return 2;
    }
    return ops::RunCheck(*settings);
  }
  if (!settings) Panic(settings.error().text, "start-up: reading the settings");
  // Only a real run leaves metrics.
  const std::optional<std::string> metrics_file =
      mode == JobMode::kRun ? settings->metrics_file : std::nullopt;
  if (base::MaybeError error = db::Open(settings->database)) {
    ops::WriteRunMetrics(metrics_file, ops::MetricsOfRun(nullptr, 2, Clock::now() - started));
    Panic(error->text, "start-up: opening the database");
  }
  net::UseProxyEnvironment(settings->proxy_environment);
  // A dry run takes no claims: it changes nothing other instances see.
  if (settings->shared_queue && mode == JobMode::kRun) {
    if (base::MaybeError error = queue::OpenSharedQueue(settings->database)) {
      ops::WriteRunMetrics(metrics_file, ops::MetricsOfRun(nullptr, 2, Clock::now() - started));
      Panic(error->text, "start-up: opening the shared queue");
    }
  }

  // What the pass waits before a retry, and the jitter of those waits, are
  // the program's choice rather than settings.
  PassSettings& pass = settings->pass;
  pass.retry_wait = openai::RetryWait;
  pass.fetch_retry_wait = util::FetchRetryWait;
  pass.jitter_seed = std::random_device{}();
  pass.dry_run = mode == JobMode::kDryRun;
  // From here on a stop signal ends the pass gracefully: what is finished
  // is saved, and the status says which signal it was.
  base::CatchStopSignals();
  RealSteps steps(settings->chat, settings->page_text);
  PassReport report;
  const int signal = loopMaxId(steps, pass, &report);
  // A select given up on a stop still waits on its thread: the process ends
  // without waiting for it.
  report.select_abandoned = steps.select_given_up();
  const int status = signal != 0 ? 128 + signal : 0;
  ops::WriteRunMetrics(metrics_file, ops::MetricsOfRun(&report, status, Clock::now() - started));
  if (report.select_abandoned) std::_Exit(status);
  return status;
}
