#include "net/redirect.h"

#include <strings.h>

namespace net {

bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void ApplyRedirectMethod(int status, std::string& method, std::optional<std::string>& body) {
  if (status == 307 || status == 308) return;
  method = "GET";
  body.reset();
}

bool IsCredentialField(std::string_view name) {
  for (const char* field : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"}) {
    if (name.size() == std::char_traits<char>::length(field) &&
        strncasecmp(name.data(), field, name.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool CarriesCredentials(const UrlParts& first, const UrlParts& next) {
  if (EffectivePort(first) != EffectivePort(next)) return false;
  if (next.host == first.host) return true;
  const std::string& host = next.host;
  return host.size() > first.host.size() && host[host.size() - first.host.size() - 1] == '.' &&
         host.compare(host.size() - first.host.size(), std::string::npos, first.host) == 0;
}

std::string RefererFor(const UrlParts& previous, const UrlParts& next) {
  if (previous.scheme == "https" && next.scheme == "http") return "";
  std::string referer = previous.text;
  if (!previous.has_user) return referer;
  size_t start = referer.find("://");
  if (start == std::string::npos) return referer;
  start += 3;
  size_t end = referer.find_first_of("/?#", start);
  size_t at = referer.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at != std::string::npos && at >= start) referer.erase(start, at + 1 - start);
  return referer;
}

}  // namespace net
