// The header lines of one request as they go to libcurl.
//
// Over HTTP/1.1 they leave in this order: Host, User-Agent, Content-Length
// for a body, the request's other fields in ascending byte order of their
// names (several values of one name in the order given), then the added
// "Accept-Encoding: gzip". Names are written in their canonical form
// ("content-type" -> "Content-Type"), line breaks in values become spaces.
// Empty "Name:" entries keep libcurl from adding fields of its own.
#ifndef NEWSBRIEF_NET_REQUEST_HEADERS_H_
#define NEWSBRIEF_NET_REQUEST_HEADERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/url.h"

namespace net {

inline constexpr char kDefaultUserAgent[] = "newsbrief/1.0";

struct HeaderLines {
  std::vector<std::string> lines;
  bool added_gzip = false;  // "Accept-Encoding: gzip" added by the client
};

HeaderLines BuildHeaderLines(const UrlParts& url, const std::string& method,
                             const std::vector<Header>& fields, std::optional<uint64_t> body_size);

// "x-api-key" -> "X-Api-Key"; names with characters outside a token kept.
std::string CanonicalFieldName(const std::string& name);

}  // namespace net

#endif  // NEWSBRIEF_NET_REQUEST_HEADERS_H_
