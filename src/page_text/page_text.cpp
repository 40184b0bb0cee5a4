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
  return getContent(body, dom, content_type, g_mode);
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
