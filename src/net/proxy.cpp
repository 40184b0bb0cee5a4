#include "net/proxy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/redact.h"
#include "net/error_text.h"

namespace net {
namespace {

constexpr const char* kVariables[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY",   "https_proxy",
                                      "NO_PROXY",   "no_proxy",   "REQUEST_METHOD"};

// The variable of the pair that counts, and its value; both empty when
// neither is set to a non-empty value.
std::pair<std::string, std::string> FirstNonEmptyNamed(const Environment& environment,
                                                       const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty()) return {name, found->second};
  }
  return {};
}

std::string FirstNonEmpty(const Environment& environment, const char* upper, const char* lower) {
  return FirstNonEmptyNamed(environment, upper, lower).second;
}

// Splits "host:port", "[v6]:port" into its parts; nullopt when the text has no
// port separator or too many colons.
std::optional<std::pair<std::string, std::string>> SplitHostPort(const std::string& text) {
  // "[::1]:80" splits into "::1" and "80"; "[::1]" alone has no port and gives nullopt.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    return std::make_pair(text.substr(1, close - 1), text.substr(close + 2));
  }
  size_t colon = text.rfind(':');
  // More than one colon outside brackets means a bare IPv6 address such as "::1", which must not
  // be cut at its last colon. The caller then uses the whole text as the host.
  if (colon == std::string::npos || text.find(':') != colon) return std::nullopt;
  return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

// A proxy value quoted for an error, its password hidden even when it has no
// scheme.
std::string Shown(const std::string& value) { return Quote(base::RedactUrl(value, true)); }

// The value begins with a scheme that proxies have ("http:", "https:",
// "socks5:", in any case).
bool HasProxyScheme(const std::string& value) {
  size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = base::AsciiLower(std::string_view(value).substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "socks5";
}

// A proxy value as libcurl takes it, or the reason it cannot be used.
base::Result<std::string> ProxyUrl(const std::string& value) {
  base::Result<UrlParts> parts = SplitUrl(value);
  std::string read_as = value;  // the text the proxy is read from
  if (!parts && HasProxyScheme(value)) {
    // Read again with "http://" in front it would name a proxy host "http".
    return base::Error{"invalid proxy address " + Shown(value) + ": " +
                       UrlError("parse", value, parts.error().text).text};
  }
  if (!parts ||
      (parts->scheme != "http" && parts->scheme != "https" && parts->scheme != "socks5")) {
    // Without a known scheme the value may be a bare "host:port".
    read_as = "http://" + value;
    parts = SplitUrl(read_as);
    if (!parts) {
      // The value may carry the proxy's password: it is not shown.
      return base::Error{"invalid proxy address " + Shown(value) + ": " +
                         UrlError("parse", read_as, parts.error().text).text};
    }
  }
  // A proxy URL has no use for a path: an "@" there can only be the end of a
  // password that holds "/", "?" or "#" unescaped.
  if (parts->reads_two_ways || HasAtAfterAuthority(read_as)) {
    return base::Error{"invalid proxy address " + Shown(value) + ": " + std::string(kReadsTwoWays)};
  }
  if (parts->host.empty()) {
    return base::Error{"invalid proxy address " + Shown(value) + ": no host"};
  }
  // The URL rebuilt from its parts for libcurl, with the port named (its own
  // default is 1080 for every scheme) and SOCKS5 names resolved by the proxy.
  const char* port = parts->scheme == "https" ? "443" : parts->scheme == "socks5" ? "1080" : "80";
  std::string host =
      parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host;
  CURLU* handle = curl_url();
  bool built =
      curl_url_set(handle, CURLUPART_SCHEME,
                   parts->scheme == "socks5" ? "socks5h" : parts->scheme.c_str(),
                   CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_PORT, parts->port.empty() ? port : parts->port.c_str(), 0) ==
          CURLUE_OK &&
      (!parts->has_user ||
       (curl_url_set(handle, CURLUPART_USER, parts->user.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_PASSWORD, parts->password.c_str(), CURLU_URLENCODE) ==
            CURLUE_OK));
  char* text = nullptr;
  built = built && curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr;
  std::string out = built ? text : "";
  curl_free(text);
  curl_url_cleanup(handle);
  // Never an empty text here: libcurl would take it for a direct connection.
  if (!built) return base::Error{"invalid proxy address " + Shown(value) + ": malformed"};
  return out;
}

}  // namespace

Environment ReadProxyEnvironment(const std::function<const char*(const char*)>& lookup) {
  Environment environment;
  for (const char* name : kVariables) {
    if (const char* value = lookup(name)) environment[name] = value;
  }
  return environment;
}

Environment ProcessProxyEnvironment() { return ReadProxyEnvironment(std::getenv); }

base::MaybeError CheckProxyEnvironment(const Environment& environment) {
  for (const auto& [upper, lower] :
       {std::pair{"HTTP_PROXY", "http_proxy"}, std::pair{"HTTPS_PROXY", "https_proxy"}}) {
    const auto [name, value] = FirstNonEmptyNamed(environment, upper, lower);
    if (value.empty()) continue;
    base::Result<std::string> proxy = ProxyUrl(value);
    if (!proxy) return base::Error{name + ": " + proxy.error().text};
  }
  return std::nullopt;
}

ProxySelector::ProxySelector(const Environment& environment)
    : http_proxy_(FirstNonEmpty(environment, "HTTP_PROXY", "http_proxy")),
      https_proxy_(FirstNonEmpty(environment, "HTTPS_PROXY", "https_proxy")),
      cgi_(!FirstNonEmpty(environment, "REQUEST_METHOD", "REQUEST_METHOD").empty()) {
  std::string list = FirstNonEmpty(environment, "NO_PROXY", "no_proxy");
  size_t start = 0;
  // The bound is inclusive so that an empty list or a trailing comma yields one last empty entry,
  // which is skipped. After the final entry `start` is size + 1 and the loop ends.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    // Entries are lowered here, while Bypassed compares host names byte for byte, so a URL's host
    // must be in lower case to match.
    std::string entry = base::AsciiLower(
        base::Trim(std::string_view(list).substr(start, comma - start), base::kAsciiWhitespace));
    start = comma + 1;
    if (entry.empty()) continue;
    // Nothing after a "*" can matter, since Bypassed tests this flag before it looks at any rule.
    if (entry == "*") {
      bypass_all_ = true;
      return;
    }
    Address address;
    size_t slash = entry.find('/');
    if (slash != std::string::npos) {
      // An address range; only well-formed ones count.
      std::string bits = entry.substr(slash + 1);
      std::string base = entry.substr(0, slash);
      // One to three digits are required before std::stoi, which therefore cannot throw on an
      // empty, non-numeric or huge prefix.
      if (bits.empty() || bits.size() > 3 ||
          bits.find_first_not_of("0123456789") != std::string::npos ||
          !ParseAddress(base, address)) {
        continue;
      }
      int prefix = std::stoi(bits);
      bool v4 = base.find(':') == std::string::npos;
      if (prefix > (v4 ? 32 : 128)) continue;
      address_rules_.push_back({address, v4 ? prefix + 96 : prefix, ""});
      continue;
    }
    std::string host = entry;
    std::string port;
    if (auto split = SplitHostPort(entry)) {
      // An entry such as ":80" names no host and is dropped.
      if (split->first.empty()) continue;
      host = split->first;
      port = split->second;
    }
    // Addresses are tried before names so that they match by value: different spellings of one
    // IPv6 address give the same 16 bytes.
    if (ParseAddress(host, address)) {
      address_rules_.push_back({address, 128, port});
      continue;
    }
    if (host.empty()) continue;
    // "*.example.com" and ".example.com" both become the suffix ".example.com" and cover
    // subdomains only. A plain "example.com" gets the same suffix, with match_host set so that the
    // name itself is covered too.
    if (host.rfind("*.", 0) == 0) host.erase(0, 1);
    bool match_host = host.front() != '.';
    if (match_host) host = std::string(".").append(host);
    domain_rules_.push_back({host, match_host, port});
  }
}

bool ProxySelector::ParseAddress(const std::string& text, Address& address) {
  address.fill(0);
  in_addr v4;
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    address[10] = address[11] = 0xFF;
    std::memcpy(address.data() + 12, &v4, 4);
    return true;
  }
  return inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

bool ProxySelector::Bypassed(const UrlParts& url) const {
  if (url.host == "localhost") return true;
  Address address;
  bool is_address = ParseAddress(url.host, address);
  if (is_address) {
    static constexpr unsigned char kV6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 1};
    bool v4_loopback = address[10] == 0xFF && address[11] == 0xFF && address[12] == 127 &&
                       std::memcmp(address.data(), kV6Loopback, 10) == 0;
    if (v4_loopback || std::memcmp(address.data(), kV6Loopback, 16) == 0) return true;
  }
  if (bypass_all_) return true;
  // Ports are compared as text, so a rule's port matches only when written in plain decimal
  // without leading zeros.
  std::string port = std::to_string(EffectivePort(url));
  if (is_address) {
    for (const AddressRule& rule : address_rules_) {
      bool inside = true;
      for (int bit = 0; bit < rule.prefix_bits && inside; ++bit) {
        int mask = 0x80 >> (bit % 8);
        inside = (address[bit / 8] & mask) == (rule.address[bit / 8] & mask);
      }
      if (inside && (rule.port.empty() || rule.port == port)) return true;
    }
  }
  for (const DomainRule& rule : domain_rules_) {
    const std::string& host = url.host;
    bool covered =
        (host.size() >= rule.suffix.size() &&
         host.compare(host.size() - rule.suffix.size(), std::string::npos, rule.suffix) == 0) ||
        (rule.match_host && host == rule.suffix.substr(1));
    if (covered && (rule.port.empty() || rule.port == port)) return true;
  }
  return false;
}

// The order of the tests shapes the result. With no proxy value the CGI refusal does not arise,
// but with one it comes before the bypass check, so even an http URL for localhost is refused
// there. ProxyUrl runs last, so a malformed value does no harm to URLs that are reached directly.
base::Result<std::string> ProxySelector::ProxyFor(const UrlParts& url) const {
  const std::string& value = url.scheme == "https" ? https_proxy_ : http_proxy_;
  if (value.empty()) return std::string();
  if (url.scheme == "http" && cgi_) {
    return base::Error{"refusing to use HTTP_PROXY value in CGI environment"};
  }
  if (Bypassed(url)) return std::string();
  return ProxyUrl(value);
}

}  // namespace net
