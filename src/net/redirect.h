// The rules for following a redirect: which statuses, what the next request
// carries, how much of the redirect's own body is read.
#ifndef NEWSBRIEF_NET_REDIRECT_H_
#define NEWSBRIEF_NET_REDIRECT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/url.h"

namespace net {

// Requests sent for one send at most: the first and nine redirects.
inline constexpr int kMaxRequestsPerSend = 10;

// At most this much of a redirect's body is read (and thrown away), and only
// when its declared length is unknown or no larger; then its connection can
// be used again. A larger one is closed unread.
inline constexpr size_t kRedirectBodyDrainLimit = 2048;

// 301, 302, 303, 307 and 308 are followed; every other status ends the send.
bool IsFollowedRedirect(int status);

// The method and body of the request after a redirect with `status`: after
// 301, 302 and 303 a GET without a body, after 307 and 308 the same again.
void ApplyRedirectMethod(int status, std::string& method, std::shared_ptr<const BodySource>& body);

// Authorization, Www-Authenticate, Cookie and Cookie2: the fields that go
// along only to the first request's host and port, or to its subdomains on
// the same port.
bool IsCredentialField(std::string_view name);
bool CarriesCredentials(const UrlParts& first, const UrlParts& next);

// The Referer of a request to `next` redirected from `previous`: the previous
// URL without its user information; "" (none) from https to http.
std::string RefererFor(const UrlParts& previous, const UrlParts& next);

}  // namespace net

#endif  // NEWSBRIEF_NET_REDIRECT_H_
