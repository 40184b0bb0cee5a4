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
#include "model/t_news.h"
#include "page_text.h"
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
  db::MaybeSaveError save(model::TNew& record, std::source_location where) override {
    return db::Save(record, where);
  }
  util::Page getHtml(const std::string& url) override { return util::GetHtml(url); }
  base::Result<std::string> getContent(std::string_view body, std::string_view dom,
                                       std::string_view content_type) override {
    return PageText(body, dom, content_type);
  }
  std::string quorbel(const std::string& content) override { return ::quorbel(content); }
};

}  // namespace

void saveRecord(PassSteps& steps, model::TNew& working, const model::TNew& asRead,
                std::source_location where) {
  db::MaybeSaveError error = steps.save(working, where);
  if (!error) return;
  printLine("save", error->text);
  if (!db::IsDataError(*error)) return;

  model::TNew deactivated = asRead;
  deactivated.Brief.clear();
  deactivated.Status = model::kStatusDeactivated;
  if (db::MaybeSaveError again = steps.save(deactivated, where)) printLine("save", again->text);
}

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
    } else if (base::Result<std::string> text =
                   steps.getContent(page.body, kContainerSelector, page.contentType);
               !text) {
      // Handled as a page without text, except that the content read stays:
      // an empty text would claim the page had none.
      base::WriteStderr(PageTextFailureLine(working.ID, text.error()));
      printLine("skip", std::to_string(working.ID));
    } else {
      working.Content = std::move(*text);
      if (working.Content.size() >= kContentThreshold) {
        brief = steps.quorbel(working.Content);
      } else {
        printLine("skip", std::to_string(working.ID));
      }
    }
    working.Brief = std::move(brief);
    working.Status = working.Brief.empty() ? model::kStatusDeactivated : model::kStatusActivated;
    printLine("finish", std::to_string(working.ID), working.Brief, working.Status);

    saveRecord(steps, working, record);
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
  configurePageText(settings->pageText);

  loopMaxId();
  return 0;
}

#endif  // NEWSBRIEF_NO_ENTRY_POINT
