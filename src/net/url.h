// Request URLs: parsing, resolving a Location, the parts the client needs.
//
// The text of a URL is taken as given: no trimming, no default scheme. The
// scheme is found as browsers' and Go's parsers find it (letters first, then
// letters, digits, "+", "-", "."), the rest is parsed by libcurl's URL API.
//
// A URL reads two ways when its authority holds user information or a ":"
// (a port, or a password of digits) and an "@" follows the authority: in
// "http://u:pw@a:1/x@b:2/" a parser sees host a, but a password holding "/"
// unescaped makes it host b, as the printed form (base::RedactUrl) shows it.
// Nothing is sent to such a URL.
#ifndef NEWSBRIEF_NET_URL_H_
#define NEWSBRIEF_NET_URL_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace net {

struct UrlParts {
  std::string text;             // the URL as given
  std::string scheme;           // lower case; empty when the text has none
  bool has_user = false;        // user information present
  std::string user;             // decoded
  std::string password;         // decoded
  std::string host;             // lower case, IPv6 without brackets; empty when there is none
  std::string port;             // as written; empty when the URL names none
  std::string authority;        // host and port as written, for the Host field
  std::string curl_url;         // the URL without user information, for libcurl
  bool reads_two_ways = false;  // see above; then only `text` and `scheme` are set
};

// Why a URL that reads two ways is refused.
inline constexpr std::string_view kReadsTwoWays =
    "the URL reads two ways; percent-encode the password";

// Whether an "@" follows the authority of `url` (after the first "//"):
// settings URLs refuse any.
bool HasAtAfterAuthority(std::string_view url);

// The authority of a URL text as written, user information included: from
// just after the first `marker` ("//", or "://" to need a scheme before it)
// to the first "/", "?" or "#" after that, or the end. A view into `url`;
// nullopt when `url` holds no `marker`.
std::optional<std::string_view> AuthorityIn(std::string_view url, std::string_view marker);

// Splits `text` into its parts. The error holds the parser's reason only.
base::Result<UrlParts> SplitUrl(std::string_view text);

// The port of an http or https URL: the one written, else 80 or 443.
int EffectivePort(const UrlParts& url);

// "host:port" with the port filled in, IPv6 in brackets, as proxies and
// connection reuse see a destination.
std::string HostPort(const UrlParts& url);

// Parses a URL that a request is to be sent to. Errors have their final form:
// `parse "URL": reason`, or `Get "URL": unsupported protocol scheme "ftp"`,
// `Get "URL": the URL reads two ways; percent-encode the password`, or
// `Get "URL": http: no Host in request URL` (the operation word given).
base::Result<UrlParts> ParseRequestUrl(std::string_view text, std::string_view operation);

// `reference` (a Location value) resolved against `base`. The error holds the
// parser's reason only.
base::Result<std::string> ResolveReference(std::string_view base, std::string_view reference);

}  // namespace net

#endif  // NEWSBRIEF_NET_URL_H_
