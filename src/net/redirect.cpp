/*
 * Stateless decisions for one step of a redirect chain: whether a status leads on, what becomes of
 * method and body, which fields may travel and which Referer is sent.
 */
#include "net/redirect.h"

#include "base/ascii.h"

namespace net {

bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void ApplyRedirectMethod(int status, std::string& method, std::shared_ptr<const BodySource>& body) {
  if (status == 307 || status == 308) return;
  method = "GET";
  body.reset();
}

bool IsCredentialField(std::string_view name) {
  for (std::string_view field : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"}) {
    if (base::EqualsIgnoringAsciiCase(name, field)) return true;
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
  const std::optional<std::string_view> authority = AuthorityIn(referer, "://");
  if (!authority) return referer;
  const size_t at = authority->rfind('@');
  // The last '@' ends the user information, so one inside a password goes too. The offset needs
  // authority to view referer's own characters.
  if (at != std::string_view::npos) referer.erase(authority->data() - referer.data(), at + 1);
  return referer;
}

}  // namespace net
