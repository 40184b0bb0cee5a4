// The process-wide HTTP client.
//
// One set of settings and one connection pool serve every request of the
// process (page fetches and chat completion requests alike): bounded TCP
// connect and TLS handshake, keep-alive, HTTP/2 when the server picks it by
// ALPN, gzip requested and decoded, redirects followed, proxies taken from the
// environment once, certificates verified against the system's roots (or
// SSL_CERT_FILE / SSL_CERT_DIR), no cookies kept. The bounds and the proxy
// environment are in net/client_settings.h, with the hooks tests use.
//
// Send() may be called from several threads; sends then take turns, since
// the pool serves one transfer at a time (the job has one thread anyway).
#ifndef NEWSBRIEF_NET_HTTP_CLIENT_H_
#define NEWSBRIEF_NET_HTTP_CLIENT_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace net {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;              // absolute http or https URL, used as given
  std::vector<Header> headers;  // appended in order; the client adds its own
  std::optional<std::string> body;
  // Bound on the whole exchange, redirects and body included; zero means no
  // bound beyond the connect and TLS handshake limits.
  std::chrono::milliseconds timeout{0};
};

struct Response {
  int status = 0;
  std::vector<Header> headers;  // after gzip decoding: no Content-Encoding/Length
  std::string body;             // the whole body, decoded
  std::string url;              // the URL of the request that got this response

  // The first value of the field `name` (compared without ASCII case), if any.
  std::optional<std::string_view> Field(std::string_view name) const;
};

// The outcome of a send. No response: the send failed before a final response
// arrived, and `error` says why. A response with an error: the body could not
// be read to its end, and `body` holds what was read. A failed send has the
// text `Get "URL": cause` (the operation word from the method, the password
// in the URL shown as ***); a read error is the cause alone ("unexpected EOF",
// "gzip: invalid header", a body over the size bound).
struct Exchange {
  std::optional<Response> response;
  base::MaybeError error;
};

Exchange Send(const Request& request);

}  // namespace net

#endif  // NEWSBRIEF_NET_HTTP_CLIENT_H_
