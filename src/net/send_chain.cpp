/*
 * Carries one request through its redirects while leaving the transfers to its caller. First() and
 * Next() each return a step: either the specification of a transfer to run or the finished
 * Exchange. First() must come before Next(), which takes the outcome of the transfer last
 * specified. Method, body, fields, current URL and request count are kept between these calls, and
 * Prepare() builds each specification from them.
 */
#include "net/send_chain.h"

#include "net/body_source.h"

#include "base/ascii.h"
#include "base/redact.h"
#include "net/client_settings.h"
#include "net/error_text.h"
#include "net/redirect.h"
#include "net/request_headers.h"

namespace net {
namespace {

// The fields of a request after redirects: the first request's fields, the
// credential fields only where they may go, and the Referer.
std::vector<Header> RedirectedFields(const Request& first_request, const UrlParts& first,
                                     const UrlParts& next, const std::string& referer) {
  bool credentials = CarriesCredentials(first, next);
  std::vector<Header> fields;
  // Filtering starts from the first request's fields at each redirect, so credentials left out for
  // a foreign host return if the chain comes back.
  for (const Header& field : first_request.headers) {
    if (IsCredentialField(field.name) && !credentials) continue;
    if (!referer.empty() && base::EqualsIgnoringAsciiCase(field.name, "Referer")) continue;
    fields.push_back(field);
  }
  if (!referer.empty()) fields.push_back({"Referer", referer});
  return fields;
}

// A failed send; `answered` when the last request got some answer, `sent`
// when some request went out.
Exchange Failure(base::Error error, bool answered, bool sent) {
  Exchange exchange;
  exchange.error = std::move(error);
  exchange.answer_started = answered;
  exchange.sent = sent;
  return exchange;
}

// The send's outcome from its last hop, which got an answer.
Exchange Answered(HopOutcome hop) {
  Exchange exchange;
  exchange.response = std::move(hop.response);
  exchange.error = std::move(hop.error);
  exchange.answer_started = true;
  exchange.refused = hop.refused;
  exchange.sent = true;
  return exchange;
}

}  // namespace

SendChain::SendChain(Request request) : request_(std::move(request)) {
  // Fixed once here, so the deadline covers the whole chain and not each hop; a timeout of zero or
  // less leaves it unset.
  if (request_.timeout.count() > 0) {
    deadline_ = std::chrono::steady_clock::now() + request_.timeout;
  }
}

SendChain::Step SendChain::First() {
  method_ = request_.method.empty() ? "GET" : request_.method;
  operation_ = OperationWord(method_);
  base::Result<UrlParts> first = ParseRequestUrl(request_.url, operation_);
  if (!first) return Failure(first.error(), false, false);
  first_ = *first;
  current_ = *first;
  // Only the headers are looked at again.
  if (request_.body_source) {
    // body_source wins when both are set. The body moves out of request_ into body_, which keeps
    // it for a 307 or 308 to send again.
    body_ = std::move(request_.body_source);
  } else if (request_.body) {
    body_ = WholeBody(std::move(*request_.body));
  }
  fields_ = request_.headers;
  proxies_ = ProcessProxySelector();
  return Prepare();
}

SendChain::Step SendChain::Prepare() {
  const UrlParts& current = *current_;
  // Asked anew for each hop, since a redirect may lead to another host or scheme.
  base::Result<std::string> proxy = proxies_->ProxyFor(current);
  if (!proxy) {
    // sent_ has not counted this hop yet, so a proxy failure on the first one reports that nothing
    // went out.
    return Failure(UrlError(operation_, current.text, proxy.error().text), false, sent_ > 0);
  }
  ++sent_;
  TransferSpec spec;
  spec.method = method_;
  spec.url = current.curl_url;
  spec.https = current.scheme == "https";
  spec.dial_address = HostPort(current);
  HeaderLines lines = BuildHeaderLines(
      current, method_, fields_, body_ ? std::optional<uint64_t>(body_->size()) : std::nullopt);
  spec.header_lines = std::move(lines.lines);
  // Decoding is tied to the client's own offer of gzip: a caller that set Accept-Encoding itself
  // gets the body as it came.
  spec.decode_gzip = lines.added_gzip;
  spec.body = body_;
  spec.proxy = *proxy;
  spec.drain_redirects = true;
  spec.max_body_bytes = request_.max_body_bytes;
  spec.screen = request_.screen;
  spec.deadline = deadline_;
  return spec;
}

SendChain::Step SendChain::Next(HopOutcome hop) {
  const UrlParts& current = *current_;
  // A hop without a response must carry an error, as it is dereferenced here. The kind is copied
  // over separately because UrlError is given only the text.
  if (!hop.response) {
    base::Error error = UrlError(operation_, current.text, hop.error->text);
    error.kind = hop.error->kind;
    return Failure(std::move(error), hop.answer_started, true);
  }
  Response& response = *hop.response;
  response.url = current.text;
  if (hop.refused) {
    hop.error = UrlError(operation_, current.text, hop.error->text);
    return Answered(std::move(hop));
  }
  std::optional<std::string_view> location = response.Field("Location");
  // A redirect status without a Location is a final answer like any other.
  if (!IsFollowedRedirect(response.status) || !location) return Answered(std::move(hop));

  std::string location_text(*location);
  base::Result<std::string> resolved = ResolveReference(current.text, location_text);
  if (!resolved) {
    return Failure(
        UrlError(operation_, current.text,
                 "failed to parse Location header " + Quote(base::RedactUrl(location_text)) + ": " +
                     resolved.error().text),
        true, true);
  }
  // sent_ is 1 after the first request, so nine redirects bring it to 10 and the tenth ends the
  // send.
  if (sent_ >= kMaxRequestsPerSend) {
    return Failure(UrlError(operation_, location_text, "stopped after 10 redirects"), true, true);
  }
  base::Result<UrlParts> next = ParseRequestUrl(*resolved, operation_);
  if (!next) return Failure(next.error(), true, true);
  // The change lasts: once a 303 has made this a GET without a body, a later 307 repeats that GET.
  ApplyRedirectMethod(response.status, method_, body_);
  operation_ = OperationWord(method_);
  // current refers to the value in current_, so the Referer has to be built before current_ is
  // overwritten.
  fields_ = RedirectedFields(request_, *first_, *next, RefererFor(current, *next));
  current_ = *next;
  return Prepare();
}

}  // namespace net
