// Fuzzes the whole page-text path: decoding, parsing, script removal,
// selection and line cleaning, with the selector and the Content-Type taken
// from the input's first lines; then the article text of the same page, its
// visible-text fallback, and the article search given up part way. Either
// text must be valid UTF-8 whatever the page's bytes, plain text must come
// out the same in both modes, and a page whose body text is long enough to
// brief must give article text long enough too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "article/article_text.h"
#include "base/utf8.h"
#include "html/parser.h"
#include "model/content_threshold.h"
#include "page_text/get_content.h"
#include "page_text/plain_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view dom = "body";
  std::string_view content_type;
  // Inputs that start with "@selector\n" also exercise the selector parser;
  // then "%content type\n" gives the page a Content-Type.
  for (const char mark : {'@', '%'}) {
    if (!input.starts_with(mark)) continue;
    const size_t end = input.find('\n');
    if (end == std::string_view::npos) break;
    (mark == '@' ? dom : content_type) = input.substr(1, end - 1);
    input.remove_prefix(end + 1);
  }
  const std::string body = getContent(input, dom, content_type);
  if (!base::IsValidUtf8(body)) std::abort();
  const std::string article = getContent(input, dom, content_type, PageTextMode::kArticle);
  if (!base::IsValidUtf8(article)) std::abort();
  if (IsPlainText(content_type) && body != article) std::abort();
  if (body.size() >= kContentThreshold && article.size() < kContentThreshold) std::abort();

  // The search given up after a few of its questions: it ends at once with
  // nothing, or, asked fewer times than that, gives the whole article.
  if (!base::IsValidUtf8(input)) return 0;
  const html::Document doc = html::Parse(input, html::ParseOptions{});
  int questions = static_cast<int>(size % 4);
  const article::ArticleSearch search = article::SeekArticle(
      doc, [&questions] { return questions-- == 0; }, kContentThreshold);
  if (search.gave_up ? !search.text.empty()
                     : search.text != article::ArticleText(doc, kContentThreshold)) {
    std::abort();
  }
  return 0;
}
