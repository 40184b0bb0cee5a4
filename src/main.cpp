// Start-up and the batch driver.
//
// A run opens the database, makes one pass over at most 100 "Pending" news
// records and exits with status 0, whatever became of the records. Only a
// start-up failure (unusable settings, a database that cannot be opened) ends
// it early, with "panic: " on standard error and status 2.
#include <csignal>
#include <cstdlib>
#include <string>

#include "base/output.h"
#include "command_line.h"
#include "db/db.h"
#include "get_content.h"
#include "model/t_news.h"
#include "pass.h"
#include "quorbel.h"
#include "settings.h"
#include "util/http.h"

namespace {

// One progress line: the tag, each operand after one space, one LF, written
// whole in one go.
template <typename... Operands>
void printLine(std::string_view tag, const Operands&... operands) {
  std::string line(tag);
  ((line += ' ', line += operands), ...);
  line += '\n';
  base::WriteStdout(line);
}

// The real parts behind the pass.
class RealSteps final : public PassSteps {
 public:
  db::Selected selectPending(int64_t limit, std::source_location where) override {
    return db::SelectPending(limit, where);
  }
  base::MaybeError save(model::TNew& record, std::source_location where) override {
    return db::Save(record, where);
  }
  util::Page getHtml(const std::string& url) override { return util::GetHtml(url); }
  std::string getContent(std::string_view body, std::string_view dom) override {
    return ::getContent(body, dom);
  }
  std::string quorbel(const std::string& content) override { return ::quorbel(content); }
};

}  // namespace

void loopMaxId(PassSteps& steps) {
  // Whether the select failed does not matter here: the database layer has
  // logged it, and whatever rows it delivered form the batch.
  const std::vector<model::TNew> batch =
      steps.selectPending(kBatchSize, std::source_location::current()).records;
  if (batch.empty()) return;

  model::TNew working;
  for (const model::TNew& record : batch) {
    working = record;
    std::string brief;
    if (working.Content.size() >= kContentThreshold) {
      brief = steps.quorbel(working.Content);
    } else if (util::Page page = steps.getHtml(working.Url); page.error) {
      printLine("get Html false", page.error->text);
    } else {
      working.Content = steps.getContent(page.body, kContainerSelector);
      if (working.Content.size() >= kContentThreshold) {
        brief = steps.quorbel(working.Content);
      } else {
        printLine("skip", std::to_string(working.ID));
      }
    }
    working.Brief = std::move(brief);
    working.Status = working.Brief.empty() ? model::kStatusDeactivated : model::kStatusActivated;
    printLine("finish", std::to_string(working.ID), working.Brief, working.Status);

    if (base::MaybeError error = steps.save(working, std::source_location::current())) {
      printLine("save", error->text);
    }
  }
}

void loopMaxId() {
  RealSteps steps;
  loopMaxId(steps);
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

  loopMaxId();
  return 0;
}

#endif  // NEWSBRIEF_NO_ENTRY_POINT
