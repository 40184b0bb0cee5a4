// Fuzzes the redaction of URLs. Any text: the routine only ever puts "***"
// in place of one piece of it. A URL built from pieces the input gives
// (scheme, user, password, the rest): exactly the span from the password's
// ":" to the last "@" is hidden, so the password never shows, also when it
// is digits that read as a port.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/redact.h"

namespace {

// `shown` is `raw` with at most one piece replaced by "***" (the text itself
// may hold "***" too).
void CheckShape(std::string_view raw, const std::string& shown) {
  if (shown == raw) return;
  std::string_view text(shown);
  for (size_t stars = text.find("***"); stars != std::string_view::npos;
       stars = text.find("***", stars + 1)) {
    std::string_view head = text.substr(0, stars);
    std::string_view tail = text.substr(stars + 3);
    if (raw.starts_with(head) && raw.ends_with(tail) && head.size() + tail.size() <= raw.size()) {
      return;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckShape(input, base::RedactUrl(input));
  CheckShape(input, base::RedactUrl(input, true));

  // "S<user>\0<password>\0<rest>": S picks the scheme.
  if (size < 1) return 0;
  static constexpr std::string_view kSchemes[] = {"http://", "https://", "socks5://", "HTTP://",
                                                  "//"};
  std::string_view scheme = kSchemes[static_cast<unsigned char>(input[0]) % 5];
  std::string_view rest = input.substr(1);
  size_t first = rest.find('\0');
  if (first == std::string_view::npos) return 0;
  std::string_view user = rest.substr(0, first);
  rest.remove_prefix(first + 1);
  size_t second = rest.find('\0');
  if (second == std::string_view::npos) return 0;
  std::string_view password = rest.substr(0, second);
  std::string_view host = rest.substr(second + 1);
  // A user name ends at the first ":", "/", "?" or "#"; a "[" opens a host.
  if (user.find_first_of(":/?#") != std::string_view::npos || user.starts_with('[')) return 0;

  std::string raw = std::string(scheme) + std::string(user) + ":" + std::string(password) + "@" +
                    std::string(host);
  std::string shown = base::RedactUrl(raw);
  // What may show: everything up to the password's ":", and from the last "@".
  std::string expected =
      raw.substr(0, scheme.size() + user.size() + 1) + "***" + raw.substr(raw.rfind('@'));
  // The password's bytes lie wholly between that ":" and the last "@", so
  // none of them shows.
  if (shown != expected) std::abort();
  return 0;
}
