// The process-wide HTTP client.
//
// One set of settings and one connection pool serve every request of the
// process (page fetches and chat completion requests alike): bounded TCP
// connect and TLS handshake, keep-alive, HTTP/2 when the server picks it by
// ALPN, gzip requested and decoded (x-gzip and stacked layers too; a body in
// any other coding fails the send), redirects followed, proxies taken from the
// environment once, certificates verified against the system's roots (or
// SSL_CERT_FILE / SSL_CERT_DIR), no cookies kept. The bounds and the proxy
// environment are in net/client_settings.h, with the hooks tests use.
//
// Several sends may be in progress at once (StartSend), each with its own
// transfer on the pool's one multi handle, all moved along by the thread that
// calls DriveSends(); only one thread at a time should drive. Send() is a
// StartSend() driven to its end; it may be called from any thread (callers
// take turns on the pool's mutex) and leaves other sends' outcomes to the
// next DriveSends().
#ifndef NEWSBRIEF_NET_HTTP_CLIENT_H_
#define NEWSBRIEF_NET_HTTP_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace net {

struct Header {
  std::string name;
  std::string value;
};

struct Response;

// A request body made as it is sent, for one not worth holding whole (its
// bytes are several times those it is made from): its length known ahead,
// for Content-Length, its bytes written piece by piece, from the start each
// time the request goes out (again after a redirect or a retried connection).
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Writes the next bytes, at most `room`, to `out`; returns how many (0
  // only at the end).
  virtual size_t Read(char* out, size_t room) = 0;
};
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual uint64_t size() const = 0;
  // A reader from the first byte.
  virtual std::unique_ptr<BodyReader> Open() const = 0;
  // The whole body, when it is held whole (then it is sent as it is).
  virtual std::optional<std::string_view> whole() const { return std::nullopt; }
};

// A final response that its request's screen turned down, and how: the send
// fails with `Get "URL": cause` (URL: the address that gave the response).
struct Refusal {
  std::string cause;
  // The body is read to its end (within the size and time bounds) and
  // dropped, so that the connection can serve another request; otherwise it
  // is not read at all and the connection is closed.
  bool drain_body = false;
};

// Looks at the status and fields of a final response (not at a followed
// redirect) as soon as they have arrived, before any of its body.
using ResponseScreen = std::function<std::optional<Refusal>(const Response&)>;

struct Request {
  std::string method = "GET";
  std::string url;              // absolute http or https URL, used as given
  std::vector<Header> headers;  // appended in order; the client adds its own
  std::optional<std::string> body;
  // When set, the body, made as it is sent (`body` is then not used).
  std::shared_ptr<const BodySource> body_source;
  // Bound on the whole exchange, redirects and body included; zero means no
  // bound beyond the connect and TLS handshake limits.
  std::chrono::milliseconds timeout{0};
  // Bound on the decoded body of the final response; zero means the client's
  // own bound (64 MiB). A larger body fails the read like the client's bound.
  size_t max_body_bytes = 0;
  ResponseScreen screen;  // unset: every final response is read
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
  // Some byte of an answer arrived (a status line at least), on the last
  // request of the send. A send that failed with this false got no answer
  // at all, so sending it again cannot repeat what the peer acted on.
  bool answer_started = false;
  // The request's screen refused the final response, or the client did
  // (its body in a content coding the client does not undo, such as "br"):
  // `response` holds its status and fields (no body), `error` the send's
  // failure, `Get "URL": unsupported content coding "br"`.
  bool refused = false;
  // Some request of the send went out (a connection was tried for it at
  // least). A send that failed with this false was refused before that: a
  // URL or proxy setting that cannot be used, which fails every time.
  bool sent = false;
};

// Sends `request` and waits for its outcome.
// For tests and benchmarks; the pass uses StartSend().
Exchange Send(const Request& request);

// Asynchronous sends: several exchanges in progress at once on the shared
// pool, all driven by the one thread that calls DriveSends().
using SendDone = std::function<void(Exchange)>;

// Starts `request`; `done` is called from a later DriveSends() with its
// outcome, exactly once.
void StartSend(Request request, SendDone done);

// A file descriptor that DriveSends() also waits on (as struct pollfd).
struct WatchedFd {
  int fd = -1;
  short events = 0;   // POLLIN, POLLOUT
  short revents = 0;  // set by DriveSends()
};

// Moves the sends in progress along for at most `wait` (returning sooner
// when a send ended or a watched descriptor is ready) and calls the `done`
// of every send that ended. Returns how many sends are still in progress.
size_t DriveSends(std::chrono::milliseconds wait, std::span<WatchedFd> watched = {});

}  // namespace net

#endif  // NEWSBRIEF_NET_HTTP_CLIENT_H_
