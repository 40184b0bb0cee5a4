// The fixed settings of the process-wide HTTP client, the proxy environment
// it uses, and the hook tests use to shorten its bounds.
#ifndef NEWSBRIEF_NET_CLIENT_SETTINGS_H_
#define NEWSBRIEF_NET_CLIENT_SETTINGS_H_

#include <chrono>
#include <cstddef>
#include <memory>

#include "net/proxy.h"

namespace net {

struct Limits {
  std::chrono::milliseconds connect{30000};        // opening the TCP connection
  std::chrono::milliseconds tls_handshake{10000};  // after the TCP connection is open
  // Response header block: the client's own bound, kept as a backstop. With
  // this default libcurl's cap of 300 KiB (which no option raises) is met
  // first; this one applies when set below it, or with a libcurl that has no
  // cap.
  size_t max_header_bytes = 10 << 20;
  size_t max_body_bytes = 64 << 20;  // decoded body
};

// What the client uses now.
Limits CurrentLimits();

// For tests: replaces the bounds for all later requests.
void SetLimitsForTesting(const Limits& replacement);

// Replaces the proxy environment that the client would otherwise read from
// the process at its first request: the job gives the values it read and
// checked at start-up, tests their own.
void UseProxyEnvironment(const Environment& environment);

// The proxy selector of the process, made at the first call.
std::shared_ptr<const ProxySelector> ProcessProxySelector();

}  // namespace net

#endif  // NEWSBRIEF_NET_CLIENT_SETTINGS_H_
