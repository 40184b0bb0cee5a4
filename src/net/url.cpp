#include "net/url.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "base/ascii.h"
#include "net/error_text.h"

namespace net {
namespace {

// Unknown schemes must get through libcurl so that ParseRequestUrl() can refuse them with its own
// message. Dot segments stay in the path as written, and spaces are accepted and percent-encoded.
constexpr unsigned kParseFlags =
    CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE | CURLU_URLENCODE;

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// The part `which`, or "" when the URL has none.
std::string GetPart(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK) return "";
  std::string out = value ? value : "";
  // libcurl allocated the text, so it is copied first and then released with libcurl's own free.
  curl_free(value);
  return out;
}

// The scheme before the first ":", or "" when the text does not begin with
// one. An error when the text begins with ":".
base::Result<std::string> FindScheme(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (std::isalpha(static_cast<unsigned char>(c))) continue;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::string();
      continue;
    }
    if (c == ':') {
      if (i == 0) return base::Error{"missing protocol scheme"};
      return base::AsciiLower(text.substr(0, i));
    }
    return std::string();
  }
  return std::string();
}

// The host and port of the authority as written, user information removed and
// an empty port (a trailing ":") dropped.
std::string AuthorityOf(std::string_view text) {
  std::optional<std::string_view> found = AuthorityIn(text, "//");
  if (!found) return "";
  std::string_view authority = *found;
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.back() == ':') authority.remove_suffix(1);
  return std::string(authority);
}

// The text with every "@" of the user information but the last escaped:
// the last "@" of the authority ends the user information (a password may
// hold "@"), where libcurl would stop at the first.
std::string EscapeInnerAts(std::string_view text) {
  std::string out(text);
  size_t start = out.find("//");
  if (start == std::string::npos) return out;
  start += 2;
  size_t end = out.find_first_of("/?#", start);
  if (end == std::string::npos) end = out.size();
  // Searching back from the authority's end keeps an "@" in the path or query out of it.
  size_t last = out.rfind('@', end - 1);
  if (last == std::string::npos || last < start) return out;
  for (size_t at = out.find('@', start); at < last; at = out.find('@', at + 3)) {
    out.replace(at, 1, "%40");
    last += 2;
  }
  return out;
}

// Whether the text after a scheme's ":" (beginning with "//") reads two
// ways (url.h).
bool ReadsTwoWays(std::string_view rest) {
  if (!HasAtAfterAuthority(rest)) return false;
  std::string_view authority = *AuthorityIn(rest, "//");
  if (authority.find('@') != std::string_view::npos) return true;
  // A ":" of an IPv6 address is no port.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close != std::string_view::npos) authority.remove_prefix(close + 1);
  }
  return authority.find(':') != std::string_view::npos;
}

// The first character of an authority's host that has no place in a host
// name, if any.
std::optional<char> BadHostCharacter(std::string_view authority) {
  for (char c : authority) {
    // The authority may carry a port and IPv6 brackets, hence ":", "[" and "]". strchr() would
    // also match a NUL, which SplitUrl() has already refused as a control character.
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ||
        std::strchr(".-_~!$&'()*+,;=:[]%", c) != nullptr) {
      continue;
    }
    return c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> AuthorityIn(std::string_view url, std::string_view marker) {
  size_t start = url.find(marker);
  if (start == std::string_view::npos) return std::nullopt;
  start += marker.size();
  const size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string_view::npos ? end : end - start);
}

bool HasAtAfterAuthority(std::string_view url) {
  std::optional<std::string_view> authority = AuthorityIn(url, "//");
  if (!authority) return false;
  const size_t end = static_cast<size_t>(authority->data() - url.data()) + authority->size();
  return url.find('@', end) != std::string_view::npos;
}

base::Result<UrlParts> SplitUrl(std::string_view text) {
  if (base::HasControlCharacters(text)) {
    return base::Error{"net/url: invalid control character in URL"};
  }
  base::Result<std::string> scheme = FindScheme(text);
  if (!scheme) return scheme.error();
  UrlParts parts;
  parts.text = std::string(text);
  parts.scheme = *scheme;
  if (parts.scheme.empty()) return parts;
  const std::string_view rest = text.substr(parts.scheme.size() + 1);
  if (rest.starts_with("//") && ReadsTwoWays(rest)) {
    parts.reads_two_ways = true;
    return parts;
  }
  // Without "//" after the scheme, or with nothing before the path, the URL
  // names no host.
  parts.authority = AuthorityOf(text);
  if (!rest.starts_with("//") || parts.authority.empty() || parts.authority.front() == ':') {
    return parts;
  }
  if (std::optional<char> bad = BadHostCharacter(parts.authority)) {
    return base::Error{"invalid character " + Quote(std::string(1, *bad)) + " in host name"};
  }

  UrlHandle handle(curl_url());
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_URL, EscapeInnerAts(parts.text).c_str(), kParseFlags);
  if (code == CURLUE_NO_HOST) return parts;  // "http:///x": no host, judged by the caller
  if (code != CURLUE_OK) return base::Error{curl_url_strerror(code)};

  char* user = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK) {
    parts.has_user = true;
    parts.user = user ? user : "";
    curl_free(user);
    parts.password = GetPart(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  }
  parts.host = base::AsciiLower(GetPart(handle.get(), CURLUPART_HOST));
  if (parts.host.size() >= 2 && parts.host.front() == '[') {
    parts.host = parts.host.substr(1, parts.host.size() - 2);
  }
  parts.port = GetPart(handle.get(), CURLUPART_PORT);
  curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  parts.curl_url = GetPart(handle.get(), CURLUPART_URL);
  return parts;
}

int EffectivePort(const UrlParts& url) {
  // For parts from SplitUrl(), libcurl has checked that the port is a number of at most 65535, so
  // stoi() can neither throw nor overflow.
  if (!url.port.empty()) return std::stoi(url.port);
  return url.scheme == "https" ? 443 : 80;
}

// A colon in the host marks an IPv6 address, which needs brackets to stay apart from the port:
// "::1" with https gives "[::1]:443".
std::string HostPort(const UrlParts& url) {
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  return host + ":" + std::to_string(EffectivePort(url));
}

base::Result<UrlParts> ParseRequestUrl(std::string_view text, std::string_view operation) {
  base::Result<UrlParts> parts = SplitUrl(text);
  if (!parts) return UrlError("parse", text, parts.error().text);
  if (parts->scheme != "http" && parts->scheme != "https") {
    return UrlError(operation, text, "unsupported protocol scheme " + Quote(parts->scheme));
  }
  if (parts->reads_two_ways) return UrlError(operation, text, kReadsTwoWays);
  if (parts->host.empty()) return UrlError(operation, text, "http: no Host in request URL");
  return parts;
}

base::Result<std::string> ResolveReference(std::string_view base, std::string_view reference) {
  if (base::HasControlCharacters(reference)) {
    return base::Error{"net/url: invalid control character in URL"};
  }
  UrlHandle handle(curl_url());
  std::string base_text(base);
  std::string reference_text(reference);
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, base_text.c_str(), kParseFlags);
  if (code == CURLUE_OK) {
    code = curl_url_set(handle.get(), CURLUPART_URL, reference_text.c_str(),
                        kParseFlags & ~CURLU_PATH_AS_IS);
  }
  if (code != CURLUE_OK) return base::Error{curl_url_strerror(code)};
  return GetPart(handle.get(), CURLUPART_URL);
}

}  // namespace net
