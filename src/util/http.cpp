#include "util/http.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "net/http_client.h"

namespace util {
namespace {

// A site that accepts the connection and then stalls must not hold the batch.
constexpr std::chrono::seconds kPageExchangeBound{120};

}  // namespace

Page GetHtml(const std::string& url) {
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
  net::Exchange exchange = net::Send(request);
  Page page;
  if (exchange.response) {
    if (std::optional<std::string_view> type = exchange.response->Field("Content-Type")) {
      page.contentType = *type;
    }
    page.body = std::move(exchange.response->body);
  }
  page.error = std::move(exchange.error);
  return page;
}

}  // namespace util
