// Which text of a page the job stores and summarises.
#ifndef NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_MODE_H_
#define NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_MODE_H_

#include <optional>
#include <string_view>

enum class PageTextMode {
  kBody,     // all the visible text of the selected elements, as it runs
  kArticle,  // the page's article, a line per block; the body text when none is found
};

// "body" or "article"; nothing for any other name.
inline std::optional<PageTextMode> PageTextModeNamed(std::string_view name) {
  if (name == "body") return PageTextMode::kBody;
  if (name == "article") return PageTextMode::kArticle;
  return std::nullopt;
}

#endif  // NEWSBRIEF_PAGE_TEXT_PAGE_TEXT_MODE_H_
