/*
 * Turns a plain-text body into cleaned UTF-8 by decoding it, normalising its line ends in place
 * and trimming the result.
 */
#include "page_text/plain_text.h"

#include <optional>

#include "html/decode.h"
#include "net/media_type.h"
#include "util/trim_html.h"

bool IsPlainText(std::string_view content_type) {
  return net::MediaTypeEssence(content_type) == "text/plain";
}

std::string PlainText(std::string_view body, std::string_view content_type) {
  std::optional<std::string> decoded =
      html::PageToUtf8(body, content_type, html::PageKind::kPlainText);
  std::string text = decoded ? std::move(*decoded) : std::string(body);
  // The lines are made in place: what is kept is never longer than what was.
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  size_t from = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  // The write index never passes the read index, so no unread byte is overwritten: CR CR LF
  // becomes two LFs, and a, NUL, b becomes ab.
  size_t to = 0;
  for (; from < text.size(); ++from) {
    const char c = text[from];
    if (c == '\r') {
      text[to++] = '\n';
      if (from + 1 < text.size() && text[from + 1] == '\n') ++from;
    } else if (c != '\0') {
      text[to++] = c;
    }
  }
  // Cuts the stale tail left after the last byte kept.
  text.resize(to);
  return util::TrimHtml(text);
}
