#include "util/get_html.h"

#include <optional>
#include <string_view>

#include "net/error_text.h"
#include "net/http_client.h"
#include "net/retry.h"
#include "net/retry_after.h"
#include "util/page_screen.h"

namespace util {
namespace {

net::Request PageRequest(const std::string& url) {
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
  // A site that accepts the connection and then stalls must not hold the batch.
  request.timeout = kPageTryBound;
  request.screen = ScreenPage;
  return request;
}

// Statuses after which the same page may well come soon: Too Early (425)
// too, a replay refused for now.
bool StatusMayPass(int status) { return status == 425 || net::StatusSaysNotNow(status); }

Page PageOf(net::Exchange exchange) {
  Page page;
  if (exchange.response) {
    const net::Response& response = *exchange.response;
    if (std::optional<std::string_view> type = response.Field("Content-Type")) {
      page.content_type = *type;
    }
    page.status = response.status;
    if (exchange.refused && StatusMayPass(response.status)) {
      page.worth_retrying = true;
      page.retry_after = net::ReadRetryAfter(response, std::chrono::system_clock::now());
    }
    page.body = std::move(exchange.response->body);
    // A body that could not be read to its end fails the fetch like any
    // other failure: its cause follows the URL.
    if (exchange.error && !exchange.refused) {
      exchange.error->text = net::UrlError("Get", response.url, exchange.error->text).text;
    }
  } else {
    // Nothing came back: the site may be down for a moment. A URL that
    // cannot be sent to fails the same way every time.
    page.worth_retrying = exchange.sent && !exchange.answer_started;
  }
  page.error = std::move(exchange.error);
  return page;
}

}  // namespace

Page GetHtml(const std::string& url) { return PageOf(net::Send(PageRequest(url))); }

void StartGetHtml(const std::string& url, std::function<void(Page)> done) {
  net::StartSend(PageRequest(url), [done = std::move(done)](net::Exchange exchange) {
    done(PageOf(std::move(exchange)));
  });
}

std::optional<std::chrono::milliseconds> FetchRetryWait(const Page& page, int retry,
                                                        double jitter) {
  if (!page.worth_retrying || retry < 1) return std::nullopt;
  return net::RetryWait(page.retry_after, retry, jitter);
}

}  // namespace util
