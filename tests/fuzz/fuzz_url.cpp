// Fuzzes URL handling: splitting, parsing a request URL (one that reads two
// ways is refused; one that is sent to prints as naming the same host),
// resolving a Location against it. The input is "BASE\nREFERENCE", or a URL alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/redact.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view base = input;
  std::string_view reference = input;
  if (size_t newline = input.find('\n'); newline != std::string_view::npos) {
    base = input.substr(0, newline);
    reference = input.substr(newline + 1);
  }
  base::Result<net::UrlParts> parsed = net::ParseRequestUrl(base, "Get");
  if (parsed) {
    // What a request needs of its URL is all there.
    if (parsed->host.empty() || parsed->curl_url.empty()) std::abort();
    if (parsed->scheme != "http" && parsed->scheme != "https") std::abort();
    int port = net::EffectivePort(*parsed);
    if (port < 0 || port > 65535) std::abort();
    (void)net::HostPort(*parsed);
    // The URL as printed names the host it is sent to: its password hidden,
    // it reads the same way.
    base::Result<net::UrlParts> shown = net::SplitUrl(base::RedactUrl(parsed->text));
    if (shown && !shown->reads_two_ways &&
        (shown->host != parsed->host || shown->port != parsed->port)) {
      std::abort();
    }
    if (shown && shown->reads_two_ways) std::abort();
    base::Result<std::string> resolved = net::ResolveReference(parsed->text, reference);
    if (resolved) (void)net::ParseRequestUrl(*resolved, "Get");
  } else if (parsed.error().text.empty()) {
    std::abort();
  }
  (void)net::SplitUrl(reference);
  return 0;
}
