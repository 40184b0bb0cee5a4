// One request and its response over libcurl, as one transfer among several
// on the process-wide multi handle (the pool).
//
// Redirects are not followed here; the send chain does that. libcurl's own
// content decoding, cookie engine, proxy environment and redirect handling
// are all off: the client decides those.
//
// Every callback of a transfer finds its own state: through the pointer set
// for that easy handle, through the TLS context the transfer's connection
// was made with, or through the table of sockets by descriptor (a pooled
// connection is closed during some later transfer, with the callback
// argument of the one that opened it). All of it runs on the thread that
// drives the multi handle.
#ifndef NEWSBRIEF_NET_TRANSFER_H_
#define NEWSBRIEF_NET_TRANSFER_H_

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "net/client_settings.h"
#include "net/http_client.h"

namespace net {

struct TransferSpec {
  std::string method;
  std::string url;  // without user information
  bool https = false;
  std::string dial_address;                // "host:port" named in a connect timeout
  std::vector<std::string> header_lines;   // in sending order
  std::shared_ptr<const BodySource> body;  // none: no body
  std::string proxy;                       // "" for a direct connection
  bool decode_gzip = false;                // the client asked for gzip: decode it
  bool drain_redirects = false;            // a redirect's body is only read up to the drain limit
  size_t max_body_bytes = 0;               // zero: the client's own bound
  ResponseScreen screen;                   // looks at the final response before its body
  std::optional<std::chrono::steady_clock::time_point> deadline;  // whole exchange
};

// The outcome of one transfer, a single hop of a send. No response: `error`
// holds the cause (without the URL). A response with an error: the read
// error of its body; or, `refused`, the screen's cause with the response's
// status and fields. The send chain makes the send's Exchange of it.
struct HopOutcome {
  std::optional<Response> response;
  base::MaybeError error;
  bool answer_started = false;  // a status line arrived
  bool refused = false;         // the request's screen refused the response
};

class Transfer {
 public:
  using Clock = std::chrono::steady_clock;

  // Sets up the transfer and adds it to `multi`; it moves on as the multi
  // handle is driven.
  Transfer(TransferSpec spec, CURLM* multi);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const;

  // Looks at the bounds (TCP connect, TLS handshake after it, the whole
  // exchange) at `now`; true when this code stops the transfer: a bound has
  // passed or a callback asked to stop. Finish(nullopt) then gives the outcome.
  bool Stopped(Clock::time_point now);

  // When the bounds next need a look (at most a short while ahead while the
  // connection opens, since only the socket tells when TCP is done).
  Clock::time_point NextCheck(Clock::time_point now) const;

  // Takes the transfer off the multi handle and gives its outcome: `code`
  // when libcurl ended it, nullopt when Stopped() did.
  HopOutcome Finish(std::optional<CURLcode> code);

  struct State;

 private:
  void Detach();

  TransferSpec spec_;
  Limits limits_;
  CURLM* multi_;
  std::unique_ptr<State> state_;
  bool attached_ = false;
};

}  // namespace net

#endif  // NEWSBRIEF_NET_TRANSFER_H_
