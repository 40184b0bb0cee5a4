// The text extractor: the visible text of a downloaded page.
#ifndef NEWSBRIEF_PAGE_TEXT_GET_CONTENT_H_
#define NEWSBRIEF_PAGE_TEXT_GET_CONTENT_H_

#include <chrono>
#include <string>
#include <string_view>

#include "page_text/page_text_mode.h"

// Parses `body` as an HTML document (scripting on), removes script and
// noscript elements, and returns the cleaned text of the elements that the
// type selector `dom` matches ("body" when empty), falling back to the body's
// text when that is empty. Never fails.
//
// `dom` may also be a group of type selectors ("article, main"), matched by
// name in any namespace; anything else matches nothing.
// For tests and benchmarks; the pass asks for "body" only.
//
// A page that is not valid UTF-8 is decoded to UTF-8 first, from the
// encoding it declares (by a byte-order mark, the charset parameter of
// `content_type`, the response's Content-Type field value, or a meta
// element) or else the one detected (html::PageToUtf8); a valid UTF-8 page
// is parsed as its bytes are, but for the seven-bit ISO-2022-JP and UTF-16
// pages that html/decode.h describes. The text is always valid UTF-8.
//
// A page whose `content_type` declares text/plain is text, not HTML: its
// text is PlainText(body, content_type) (page_text/plain_text.h), in either mode.
//
// With PageTextMode::kArticle the result is the page's article text (see
// article/article_text.h) instead; one shorter than kContentThreshold is
// widened to the nearest block around it that reaches it (ArticleText's
// `min_bytes`). When none is found, or none reaches kContentThreshold even
// so, or the search runs out of memory or of
// `time`, it is the page's visible text (article/visible_text.h); and when
// that too is shorter than kContentThreshold while the text above is not,
// it is that text: a page that body mode would brief is never lost to
// article mode.
//
// `time` is what the call may take, by the wall clock and on the processor
// (zero: no bound). The article search gives way to the visible text in
// time for the page to end within it wherever body mode's would.
struct PageTextTime {
  std::chrono::milliseconds wall{0};
  std::chrono::milliseconds cpu{0};
};

std::string getContent(std::string_view body, std::string_view dom,
                       std::string_view content_type = {}, PageTextMode mode = PageTextMode::kBody,
                       const PageTextTime& time = {});

#endif  // NEWSBRIEF_PAGE_TEXT_GET_CONTENT_H_
