#include "base/redact.h"

#include <cctype>

namespace base {
namespace {

// Where the authority starts: after "//" when the text begins with a scheme
// and "//" (or with "//" alone); npos when it has none.
size_t AuthorityStart(std::string_view raw) {
  size_t i = 0;
  if (i < raw.size() && std::isalpha(static_cast<unsigned char>(raw[i]))) {
    while (i < raw.size() && (std::isalnum(static_cast<unsigned char>(raw[i])) || raw[i] == '+' ||
                              raw[i] == '-' || raw[i] == '.')) {
      ++i;
    }
    if (i < raw.size() && raw[i] == ':') {
      ++i;
    } else {
      i = 0;
    }
  }
  return raw.substr(i, 2) == "//" ? i + 2 : std::string_view::npos;
}

}  // namespace

std::string RedactUrl(std::string_view raw, bool authority_first) {
  size_t start = AuthorityStart(raw);
  if (start == std::string_view::npos) {
    if (!authority_first) return std::string(raw);
    start = 0;
  }
  // A bracketed IPv6 host has colons of its own; the user information, if
  // any, comes before it.
  size_t search = start;
  if (start < raw.size() && raw[start] == '[') {
    size_t close = raw.find(']', start);
    if (close != std::string_view::npos) search = close + 1;
  }
  size_t colon = raw.find_first_of(":/?#", search);
  if (colon == std::string_view::npos || raw[colon] != ':') return std::string(raw);
  size_t at = raw.rfind('@');
  if (at == std::string_view::npos || at < colon) return std::string(raw);
  std::string out(raw.substr(0, colon + 1));
  out += "***";
  out += raw.substr(at);
  return out;
}

}  // namespace base
