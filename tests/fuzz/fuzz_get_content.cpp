// Fuzzes the whole page-text path: decoding, parsing, script removal,
// selection and line cleaning, with the selector taken from the input's first
// line; then the article text of the same page. Either text must be valid
// UTF-8 whatever the page's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "page_text/get_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view dom = "body";
  // Inputs that start with "@selector\n" also exercise the selector parser.
  if (input.starts_with('@')) {
    size_t end = input.find('\n');
    if (end != std::string_view::npos) {
      dom = input.substr(1, end - 1);
      input.remove_prefix(end + 1);
    }
  }
  if (!base::IsValidUtf8(getContent(input, dom))) std::abort();
  if (!base::IsValidUtf8(getContent(input, dom, {}, PageTextMode::kArticle))) std::abort();
  return 0;
}
