/*
 * Builds one browser-like GET request and turns the exchange it yields into a page, through the
 * shared pair pageRequest() and pageOf(). GetHtml() sends and converts in one call; StartGetHtml()
 * moves the callback into the send's completion handler, which converts the exchange the same way
 * before passing it on.
 */
#include "util/http.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "net/http_client.h"

namespace util {
namespace {

// A site that accepts the connection and then stalls must not hold the batch.
constexpr std::chrono::seconds kPageExchangeBound{120};

net::Request pageRequest(const std::string& url) {
  net::Request request;
  request.method = "GET";
  request.url = url;
  request.headers = {
      {"Accept",
       "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"},
      {"Accept-Language", "zh-CN,zh;q=0.8,en-US;q=0.5,en;q=0.3"},
      {"Connection", "keep-alive"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/68.0.3440.106 Safari/537.36"},
  };
  request.timeout = kPageExchangeBound;
  return request;
}

Page pageOf(net::Exchange exchange) {
  Page page;
  if (exchange.response) {
    if (std::optional<std::string_view> type = exchange.response->Field("Content-Type")) {
      page.contentType = *type;
    }
    page.body = std::move(exchange.response->body);
  }
  // Moved outside the branch, since both may be present: a body that broke off keeps its bytes
  // beside the error.
  page.error = std::move(exchange.error);
  return page;
}

}  // namespace

Page GetHtml(const std::string& url) { return pageOf(net::Send(pageRequest(url))); }

void StartGetHtml(const std::string& url, std::function<void(Page)> done) {
  net::StartSend(pageRequest(url), [done = std::move(done)](net::Exchange exchange) {
    done(pageOf(std::move(exchange)));
  });
}

}  // namespace util
