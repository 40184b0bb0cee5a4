// Page text in a child process of its own: a page that crashes the parser,
// takes too much memory or keeps it busy too long costs only its own record,
// never the run.
#ifndef NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_H_
#define NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/child_task.h"
#include "base/error.h"
#include "page_text/page_text_mode.h"

// The limits every page's extraction runs under, and the text it takes.
struct PageTextSettings {
  base::ChildLimits limits;
  PageTextMode mode = PageTextMode::kBody;
};

// Takes the text of pages, each under the same settings.
class PageTextExtractor {
 public:
  explicit PageTextExtractor(PageTextSettings settings) : settings_(settings) {}

  // getContent(body, dom, content_type, the settings' mode) in the calling
  // process: the work of StartChild()'s child, and what a caller falls back
  // to when no process can be made.
  std::string Here(std::string_view body, std::string_view dom,
                   std::string_view content_type) const;

  // Starts Here(body, dom, content_type) in a child under the settings'
  // limits: its Finish() gives the text, or the reason there is none. The
  // views need only live until this returns: the child has its own copy of
  // them. Fails only when no process can be made.
  base::Result<std::unique_ptr<base::ChildTask>> StartChild(std::string_view body,
                                                            std::string_view dom,
                                                            std::string_view content_type) const;

 private:
  PageTextSettings settings_;
};

// The line on standard error for a record whose page gave no text:
// "newsbrief: record 42: page text failed: killed by signal 11 (...)\n".
std::string PageTextFailureLine(int64_t id, const base::Error& error);

#endif  // NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_H_
