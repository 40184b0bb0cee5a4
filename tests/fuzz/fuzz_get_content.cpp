// Fuzzes the whole page-text path: decoding, parsing, script removal,
// selection and line cleaning, with the selector and the Content-Type taken
// from the input's first lines; then the article text of the same page.
// Either text must be valid UTF-8 whatever the page's bytes, and plain text
// must come out the same in both modes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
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
  return 0;
}
