/*
 * Copies valid sequences whole and puts U+FFFD for each invalid byte, so two bad bytes in a row
 * give two.
 */
#include "openai/utf8.h"

namespace openai {

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = ValidSequenceLength(text);
    if (length == 0) {
      out += kReplacementCharacter;
      length = 1;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace openai
