// Short forms for tests that send through the shared client.
#ifndef NEWSBRIEF_TESTS_NET_SEND_HELPERS_H_
#define NEWSBRIEF_TESTS_NET_SEND_HELPERS_H_

#include <string>
#include <vector>

#include "net/http_client.h"

namespace nettest {

inline net::Exchange Get(const std::string& url, std::vector<net::Header> headers = {}) {
  net::Request request;
  request.url = url;
  request.headers = std::move(headers);
  return net::Send(request);
}

inline std::string ErrorText(const net::Exchange& exchange) {
  return exchange.error ? exchange.error->text : "(no error)";
}

}  // namespace nettest

#endif  // NEWSBRIEF_TESTS_NET_SEND_HELPERS_H_
