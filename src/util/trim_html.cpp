/*
 * Rebuilds a text line by line in one pass, writing the separator before each kept piece but the
 * first, so none leads or trails.
 */
#include "util/trim_html.h"

namespace util {

std::string TrimHtml(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  size_t start = 0;
  while (true) {
    size_t end = data.find('\n', start);
    std::string_view piece =
        data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t first = piece.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      // Blanks before a CR stay: "a \r" ends in the CR, not in a space.
      piece = piece.substr(first, piece.find_last_not_of(' ') - first + 1);
      if (piece != "\r") {
        if (!out.empty()) out.push_back('\n');
        out.append(piece);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace util
