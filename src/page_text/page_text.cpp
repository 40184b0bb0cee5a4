#include "page_text/page_text.h"

#include "page_text/get_content.h"

namespace {

base::ChildLimits g_limits;
PageTextMode g_mode = PageTextMode::kBody;

}  // namespace

void ConfigurePageText(const base::ChildLimits& limits, PageTextMode mode) {
  g_limits = limits;
  g_mode = mode;
}
PageTextMode ConfiguredPageTextMode() { return g_mode; }

std::string PageTextHere(std::string_view body, std::string_view dom,
                         std::string_view content_type) {
  // The child's clocks start with it: the article search is bounded to
  // leave time for the fallback within the child's own limits.
  return getContent(
      body, dom, content_type, g_mode,
      PageTextTime{std::chrono::duration_cast<std::chrono::milliseconds>(g_limits.wall),
                   std::chrono::duration_cast<std::chrono::milliseconds>(g_limits.cpu)});
}

base::Result<std::unique_ptr<base::ChildTask>> StartPageText(std::string_view body,
                                                             std::string_view dom,
                                                             std::string_view content_type) {
  return base::ChildTask::Start(
      [body, dom, content_type] { return PageTextHere(body, dom, content_type); }, g_limits);
}

std::string PageTextFailureLine(int64_t id, const base::Error& error) {
  return "newsbrief: record " + std::to_string(id) + ": page text failed: " + error.text + "\n";
}
