// Start-up and the batch driver.
//
// A run opens the database, makes one pass over at most 100 "Pending" news
// records and exits with status 0, whatever became of the records. Only a
// start-up failure (unusable settings, a database that cannot be opened) ends
// it early, with "panic: " on standard error and status 2.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/child_task.h"
#include "base/output.h"
#include "command_line.h"
#include "db/db.h"
#include "get_content.h"
#include "model/t_news.h"
#include "openai/retry.h"
#include "page_text.h"
#include "pass.h"
#include "quorbel.h"
#include "record_run.h"
#include "settings.h"
#include "util/http.h"

namespace {

using Clock = std::chrono::steady_clock;

// One progress line: the tag, each operand after one space, one LF, written
// whole in one go.
template <typename... Operands>
void printLine(std::string_view tag, const Operands&... operands) {
  std::string line(tag);
  ((line += ' ', line += operands), ...);
  line += '\n';
  base::WriteStdout(line);
}

// What became of the batch's records, for the operator's summary line.
struct Tally {
  size_t records = 0;
  int activated = 0, deactivated = 0, pending = 0, notSaved = 0;
  TokenUse tokens;  // what the chat replies reported, over every record

  // `stored`: the status the save left in the row, nothing when none took effect.
  void count(const std::optional<std::string>& stored) {
    if (!stored) ++notSaved;
    if (stored == model::kStatusActivated) ++activated;
    if (stored == model::kStatusDeactivated) ++deactivated;
    if (stored == model::kStatusPending) ++pending;
  }
};

// ", P prompt + C completion tokens" when a reply reported its token use.
std::string tokenUse(const TokenUse& tokens) {
  if (!tokens.reported) return "";
  return ", " + std::to_string(tokens.prompt) + " prompt + " + std::to_string(tokens.completion) +
         " completion tokens";
}

void printSummary(const Tally& tally, Clock::duration took) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(took).count());
  base::WriteStderr("newsbrief: " + std::to_string(tally.records) +
                    " records: " + std::to_string(tally.activated) + " activated, " +
                    std::to_string(tally.deactivated) + " deactivated, " +
                    std::to_string(tally.pending) + " left pending, " +
                    std::to_string(tally.notSaved) + " not saved, " + seconds + " s" +
                    tokenUse(tally.tokens) + "\n");
}

// The real parts behind the pass: fetches and chat requests on the shared
// HTTP client's multi handle, page text in a child process, all waited on in
// the one poll of net::DriveSends().
class RealSteps final : public PassSteps {
 public:
  db::Selected selectPending(int64_t limit, std::source_location where) override {
    return db::SelectPending(limit, where);
  }
  db::MaybeSaveError save(model::TNew& record, std::source_location where) override {
    return db::Save(record, where);
  }
  void startFetch(const std::string& url, Done<util::Page> done) override {
    util::StartGetHtml(url, std::move(done));
  }
  void startPageText(util::Page page, Done<base::Result<std::string>> done) override {
    base::Result<std::unique_ptr<base::ChildTask>> task =
        StartPageText(page.body, kContainerSelector, page.content_type);
    if (!task) {
      // No process to be had: the text is taken here, as PageText() does.
      base::WriteStderr("newsbrief: page text in the job's own process: " + task.error().text +
                        "\n");
      in_process_.push_back({std::move(done), ::getContent(page.body, kContainerSelector,
                                                           page.content_type, pageTextMode())});
      return;
    }
    children_.push_back(Child{std::move(*task), std::move(done)});
  }
  void startBrief(const std::string& content, std::chrono::milliseconds bound,
                  Done<Brief> done) override {
    net::Request request = quorbelRequest(content);
    request.timeout = bound;
    net::StartSend(std::move(request), [done = std::move(done)](net::Exchange exchange) {
      done(quorbelReply(std::move(exchange)));
    });
  }
  void drive(std::chrono::milliseconds wait) override {
    for (auto& [done, text] : in_process_) done(std::move(text));
    if (!in_process_.empty()) wait = std::chrono::milliseconds(0);
    in_process_.clear();

    std::vector<net::WatchedFd> watched;
    const Clock::time_point now = Clock::now();
    for (const Child& child : children_) {
      if (child.task->done()) wait = std::chrono::milliseconds(0);
      wait = std::min(
          wait, std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                           child.task->deadline() - now)));
      watched.push_back(net::WatchedFd{child.task->fd(), POLLIN, 0});
    }
    net::DriveSends(wait, watched);

    // Children that are done, or out of time, are reaped; the others wait on.
    std::vector<Child> ended;
    for (size_t i = 0; i < children_.size(); ++i) {
      Child& child = children_[i];
      if (watched[i].revents != 0) child.task->OnReadable();
      if (child.task->done() || Clock::now() >= child.task->deadline()) {
        ended.push_back(std::move(child));
      }
    }
    std::erase_if(children_, [](const Child& child) { return child.task == nullptr; });
    for (Child& child : ended) child.done(child.task->Finish());
  }

 private:
  struct Child {
    std::unique_ptr<base::ChildTask> task;
    Done<base::Result<std::string>> done;
  };
  std::vector<Child> children_;
  std::vector<std::pair<Done<base::Result<std::string>>, std::string>> in_process_;
};

}  // namespace

std::optional<std::string> saveRecord(PassSteps& steps, model::TNew& working,
                                      const model::TNew& asRead, std::source_location where) {
  db::MaybeSaveError error = steps.save(working, where);
  if (!error) return working.Status;
  printLine("save", error->text);
  if (!db::IsDataError(*error)) return std::nullopt;

  model::TNew deactivated = asRead;
  deactivated.Brief.clear();
  deactivated.Status = model::kStatusDeactivated;
  if (db::MaybeSaveError again = steps.save(deactivated, where)) {
    printLine("save", again->text);
    return std::nullopt;
  }
  return deactivated.Status;
}

void loopMaxId(PassSteps& steps, const PassSettings& settings) {
  const Clock::time_point started = Clock::now();
  Tally tally;
  // Whether the select failed does not matter here: the database layer has
  // logged it, and whatever rows it delivered form the batch.
  std::vector<std::unique_ptr<RecordRun>> runs;
  for (model::TNew& record :
       steps.selectPending(kBatchSize, std::source_location::current()).records) {
    runs.push_back(std::make_unique<RecordRun>(std::move(record)));
  }
  tally.records = runs.size();

  ChatTurns turns(settings);
  const size_t limit = static_cast<size_t>(std::max(settings.concurrency, 1));
  size_t started_count = 0;  // records whose first step was taken
  size_t saved_count = 0;    // records saved (or whose save failed), in batch order
  if (!runs.empty()) runs.front()->takeTurn();
  while (saved_count < runs.size()) {
    auto inProgress = [&] {
      return static_cast<size_t>(
          std::count_if(runs.begin() + static_cast<std::ptrdiff_t>(saved_count),
                        runs.begin() + static_cast<std::ptrdiff_t>(started_count),
                        [](const auto& run) { return run->inProgress(); }));
    };
    for (size_t busy = inProgress(); busy < limit && started_count < runs.size(); ++busy) {
      runs[started_count++]->start(steps, turns);
    }

    const Clock::time_point now = Clock::now();
    for (size_t i = saved_count; i < started_count; ++i) runs[i]->advance(steps, turns, now);

    // Saves go in batch order, one transaction each, on the one connection:
    // one per round, so that the records started in the slots it freed get
    // their requests out before the next save.
    if (saved_count < started_count && runs[saved_count]->ready()) {
      RecordRun& run = *runs[saved_count];
      tally.tokens += run.tokens();
      tally.count(saveRecord(steps, run.record(), run.asRead(), std::source_location::current()));
      runs[saved_count].reset();
      if (++saved_count == runs.size()) break;
      runs[saved_count]->takeTurn();
      if (inProgress() > 0) steps.drive(std::chrono::milliseconds(0));
      continue;
    }

    // Wait for whatever comes first: a step that ends, or a wait to ask again.
    std::chrono::milliseconds wait(1000);
    for (size_t i = saved_count; i < started_count; ++i) {
      if (std::optional<Clock::time_point> at = runs[i]->wakeAt()) {
        wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                       std::chrono::ceil<std::chrono::milliseconds>(*at - now)));
      }
    }
    steps.drive(wait);
  }
  printSummary(tally, Clock::now() - started);
}

void loopMaxId(const PassSettings& settings) {
  RealSteps steps;
  loopMaxId(steps, settings);
}

#ifndef NEWSBRIEF_NO_ENTRY_POINT

namespace {

[[noreturn]] void panic(const std::string& text, std::string_view where) {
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
  if (!settings) panic(settings.error().text, "start-up: reading the settings");
  if (base::MaybeError error = db::Open(settings->database)) {
    panic(error->text, "start-up: opening the database");
  }
  configureQuorbel(settings->chat);
  configurePageText(settings->page_text, settings->page_text_mode);

  PassSettings pass;
  pass.concurrency = settings->concurrency;
  pass.chat_retries = settings->chat.retries;
  pass.chat_bound = settings->chat.timeout;
  pass.retry_wait = openai::RetryWait;
  pass.fetch_retries = settings->fetch_retries;
  pass.fetch_retry_wait = util::FetchRetryWait;
  pass.jitter_seed = std::random_device{}();
  loopMaxId(pass);
  return 0;
}

#endif  // NEWSBRIEF_NO_ENTRY_POINT
