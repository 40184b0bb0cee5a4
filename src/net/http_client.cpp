#include "net/http_client.h"

#include <strings.h>

#include "net/client_settings.h"
#include "net/error_text.h"
#include "net/redirect.h"
#include "net/request_headers.h"
#include "net/transfer.h"
#include "net/url.h"

namespace net {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The fields of a request after redirects: the first request's fields, the
// credential fields only where they may go, and the Referer.
std::vector<Header> RedirectedFields(const Request& first_request, const UrlParts& first,
                                     const UrlParts& next, const std::string& referer) {
  bool credentials = CarriesCredentials(first, next);
  std::vector<Header> fields;
  for (const Header& field : first_request.headers) {
    if (IsCredentialField(field.name) && !credentials) continue;
    if (!referer.empty() && SameName(field.name, "Referer")) continue;
    fields.push_back(field);
  }
  if (!referer.empty()) fields.push_back({"Referer", referer});
  return fields;
}

}  // namespace

std::optional<std::string_view> Response::Field(std::string_view name) const {
  for (const Header& header : headers) {
    if (SameName(header.name, name)) return header.value;
  }
  return std::nullopt;
}

Exchange Send(const Request& request) {
  std::string method = request.method.empty() ? "GET" : request.method;
  std::string operation = OperationWord(method);
  base::Result<UrlParts> first = ParseRequestUrl(request.url, operation);
  if (!first) return {std::nullopt, first.error()};

  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (request.timeout.count() > 0) deadline = std::chrono::steady_clock::now() + request.timeout;
  std::shared_ptr<const ProxySelector> proxies = ProcessProxySelector();

  UrlParts current = *first;
  std::optional<std::string> body = request.body;
  std::vector<Header> fields = request.headers;
  for (int sent = 1;; ++sent) {
    base::Result<std::string> proxy = proxies->ProxyFor(current);
    if (!proxy) return {std::nullopt, UrlError(operation, current.text, proxy.error().text)};

    TransferSpec spec;
    spec.method = method;
    spec.url = current.curl_url;
    spec.https = current.scheme == "https";
    spec.dial_address = HostPort(current);
    HeaderLines lines = BuildHeaderLines(current, method, fields, body);
    spec.header_lines = std::move(lines.lines);
    spec.decode_gzip = lines.added_gzip;
    spec.body = body;
    spec.proxy = *proxy;
    spec.drain_redirects = true;
    spec.max_body_bytes = request.max_body_bytes;
    spec.deadline = deadline;
    Exchange result = RunTransfer(spec);
    result.answer_started = result.response.has_value();
    if (!result.response) {
      return {std::nullopt, UrlError(operation, current.text, result.error->text), false};
    }
    Response& response = *result.response;
    response.url = current.text;
    std::optional<std::string_view> location = response.Field("Location");
    if (!IsFollowedRedirect(response.status) || !location) {
      return {std::move(result.response), std::move(result.error), true};
    }

    std::string location_text(*location);
    base::Result<std::string> resolved = ResolveReference(current.text, location_text);
    if (!resolved) {
      return {std::nullopt, UrlError(operation, current.text,
                                     "failed to parse Location header " + Quote(location_text) +
                                         ": " + resolved.error().text)};
    }
    if (sent >= kMaxRequestsPerSend) {
      return {std::nullopt, UrlError(operation, location_text, "stopped after 10 redirects")};
    }
    base::Result<UrlParts> next = ParseRequestUrl(*resolved, operation);
    if (!next) return {std::nullopt, next.error()};
    ApplyRedirectMethod(response.status, method, body);
    operation = OperationWord(method);
    fields = RedirectedFields(request, *first, *next, RefererFor(current, *next));
    current = *next;
  }
}

}  // namespace net
