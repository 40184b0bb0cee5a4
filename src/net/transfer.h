// One request and its response over libcurl, on the process-wide pool.
//
// Redirects are not followed here; the client does that. libcurl's own
// content decoding, cookie engine, proxy environment and redirect handling
// are all off: the client decides those.
#ifndef NEWSBRIEF_NET_TRANSFER_H_
#define NEWSBRIEF_NET_TRANSFER_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "net/http_client.h"

namespace net {

struct TransferSpec {
  std::string method;
  std::string url;  // without user information
  bool https = false;
  std::string dial_address;               // "host:port" named in a connect timeout
  std::vector<std::string> header_lines;  // in sending order
  std::optional<std::string> body;
  std::string proxy;             // "" for a direct connection
  bool decode_gzip = false;      // the client asked for gzip: decode it
  bool drain_redirects = false;  // a redirect's body is only read up to the drain limit
  size_t max_body_bytes = 0;     // zero: the client's own bound
  std::optional<std::chrono::steady_clock::time_point> deadline;  // whole exchange
};

// No response: `error` holds the cause of the failure (without the URL).
// A response with an error: the read error of its body.
Exchange RunTransfer(const TransferSpec& spec);

}  // namespace net

#endif  // NEWSBRIEF_NET_TRANSFER_H_
