#include "util/http.h"

#include "net/http_client.h"

namespace util {

Page GetHtml(const std::string& url) {
  net::Request request;
  request.url = url;
  net::Exchange exchange = net::Send(request);
  Page page;
  if (exchange.response) page.body = std::move(exchange.response->body);
  page.error = std::move(exchange.error);
  return page;
}

}  // namespace util
