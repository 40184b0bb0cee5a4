// One send as a chain of requests: the first, then one per followed redirect.
//
// The chain decides what each request carries (method, body, fields, proxy,
// bounds) and what the send's outcome is; it does no I/O. Whoever runs the
// transfers hands each one's outcome to Next() and runs what it returns.
#ifndef NEWSBRIEF_NET_SEND_CHAIN_H_
#define NEWSBRIEF_NET_SEND_CHAIN_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/http_client.h"
#include "net/proxy.h"
#include "net/transfer.h"
#include "net/url.h"

namespace net {

class SendChain {
 public:
  // Either the next request to send or the outcome of the whole send.
  using Step = std::variant<TransferSpec, Exchange>;

  // The whole-exchange bound starts now.
  explicit SendChain(Request request);

  // The first request, or the outcome when nothing can be sent.
  Step First();
  // The outcome of the request last returned gives the next one (after a
  // followed redirect) or the send's outcome.
  Step Next(HopOutcome hop);

 private:
  Step Prepare();

  Request request_;
  std::string method_;
  std::string operation_;  // "Get", "Post": the word of the error texts
  std::optional<UrlParts> first_;
  std::optional<UrlParts> current_;
  std::shared_ptr<const BodySource> body_;  // shared by every request of the chain
  std::vector<Header> fields_;
  int sent_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::shared_ptr<const ProxySelector> proxies_;
};

}  // namespace net

#endif  // NEWSBRIEF_NET_SEND_CHAIN_H_
