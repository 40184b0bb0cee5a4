/*
 * Extracts a page's text in a child process under process-wide limits and mode, either handing the
 * started task back or waiting for its result. Both ways read what configurePageText() stored
 * last; before any such call they run with default limits in body mode.
 */
#include "page_text.h"

#include "base/output.h"
#include "get_content.h"

namespace {

base::ChildLimits g_limits;
PageTextMode g_mode = PageTextMode::kBody;

}  // namespace

void configurePageText(const base::ChildLimits& limits, PageTextMode mode) {
  g_limits = limits;
  g_mode = mode;
}
const base::ChildLimits& pageTextLimits() { return g_limits; }
PageTextMode pageTextMode() { return g_mode; }

base::Result<std::unique_ptr<base::ChildTask>> StartPageText(std::string_view body,
                                                             std::string_view dom,
                                                             std::string_view content_type) {
  // The mode is copied now, so a later configurePageText() leaves this task alone; the text
  // arguments are captured as views.
  return base::ChildTask::Start(
      [body, dom, content_type, mode = g_mode] {
        return getContent(body, dom, content_type, mode);
      },
      g_limits);
}

base::Result<std::string> PageText(std::string_view body, std::string_view dom,
                                   std::string_view content_type) {
  auto work = [body, dom, content_type, mode = g_mode] {
    return getContent(body, dom, content_type, mode);
  };
  base::Result<std::unique_ptr<base::ChildTask>> task = base::ChildTask::Start(work, g_limits);
  if (!task) {
    // No process to be had (the system's process or memory limits): the text
    // is extracted here rather than the record losing it for a passing cause.
    base::WriteStderr("newsbrief: page text in the job's own process: " + task.error().text + "\n");
    return work();
  }
  // A child that started but failed gives its error here; only a failed start leads to the
  // in-process run.
  return (*task)->Wait();
}

std::string PageTextFailureLine(int64_t id, const base::Error& error) {
  return "newsbrief: record " + std::to_string(id) + ": page text failed: " + error.text + "\n";
}
