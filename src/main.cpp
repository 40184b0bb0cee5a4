// Start-up: the command line, the settings, the database, then one pass.
//
// A run opens the database, makes one pass over at most 100 "Pending" news
// records and exits with status 0, whatever became of the records. A
// start-up failure (unusable settings, a database that cannot be opened) ends
// it early, with "panic: " on standard error and status 2; a stop signal
// during the pass ends it with 128 + the signal's number.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/output.h"
#include "base/stop_signal.h"
#include "brief/quorbel.h"
#include "config/command_line.h"
#include "config/settings.h"
#include "db/db.h"
#include "net/client_settings.h"
#include "openai/retry.h"
#include "page_text/page_text.h"
#include "pass/pass.h"
#include "util/get_html.h"

namespace {

[[noreturn]] void Panic(const std::string& text, std::string_view where) {
  base::WriteStderr("panic: " + text + "\n\n" + std::string(where) + "\n");
  std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and usage errors end here, before any setting is read.
  if (std::optional<int> status = HandleJobCommandLine(argc, argv)) return *status;

  // Output may go to a pipe that closes early; a failed write is ignored
  // rather than ending the run.
  std::signal(SIGPIPE, SIG_IGN);

  base::Result<Settings> settings = ReadSettings(std::getenv);
  if (!settings) Panic(settings.error().text, "start-up: reading the settings");
  if (base::MaybeError error = db::Open(settings->database)) {
    Panic(error->text, "start-up: opening the database");
  }
  net::UseProxyEnvironment(settings->proxy_environment);
  ConfigureQuorbel(settings->chat);
  ConfigurePageText(settings->page_text, settings->page_text_mode);

  PassSettings pass;
  pass.concurrency = settings->concurrency;
  pass.chat_retries = settings->chat.retries;
  pass.chat_bound = settings->chat.timeout;
  pass.retry_wait = openai::RetryWait;
  pass.fetch_retries = settings->fetch_retries;
  pass.fetch_retry_wait = util::FetchRetryWait;
  pass.jitter_seed = std::random_device{}();
  pass.trace = settings->trace;
  // From here on a stop signal ends the pass gracefully: what is finished
  // is saved, and the status says which signal it was.
  base::CatchStopSignals();
  if (const int signal = loopMaxId(pass); signal != 0) return 128 + signal;
  return 0;
}
