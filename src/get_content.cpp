#include "get_content.h"

#include "util/str.h"

std::string getContent(std::string_view body, std::string_view) {
  // Stand-in until the HTML parser lands: the page's bytes, cleaned.
  return util::TrimHtml(body);
}
