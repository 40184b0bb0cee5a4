#include "page_text/page_text.h"

#include "page_text/get_content.h"

std::string PageTextExtractor::Here(std::string_view body, std::string_view dom,
                                    std::string_view content_type) const {
  // The child's clocks start with it: the article search is bounded to
  // leave time for the fallback within the child's own limits.
  return getContent(
      body, dom, content_type, settings_.mode,
      PageTextTime{std::chrono::duration_cast<std::chrono::milliseconds>(settings_.limits.wall),
                   std::chrono::duration_cast<std::chrono::milliseconds>(settings_.limits.cpu)});
}

base::Result<std::unique_ptr<base::ChildTask>> PageTextExtractor::StartChild(
    std::string_view body, std::string_view dom, std::string_view content_type) const {
  return base::ChildTask::Start(
      [this, body, dom, content_type] { return Here(body, dom, content_type); }, settings_.limits);
}

std::string PageTextFailureLine(int64_t id, const base::Error& error) {
  return "newsbrief: record " + std::to_string(id) + ": page text failed: " + error.text + "\n";
}
