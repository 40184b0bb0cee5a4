#include "openai/client.h"

#include <string_view>

#include "net/error_text.h"
#include "net/http_client.h"
#include "net/retry.h"
#include "net/retry_after.h"
#include "openai/error_reader.h"
#include "openai/reply_reader.h"
#include "openai/request_body.h"
#include "openai/secret_mask.h"

namespace openai {

namespace {

constexpr std::string_view kChatCompletionsPath = "/chat/completions";

bool IsSuccess(int status) { return status >= 200 && status <= 399; }

// Failure statuses that are about the service rather than the request.
bool IsAboutTheService(int status) {
  switch (status) {
    case 401:  // the key: the same request succeeds once it is mended
    case 403:
    case 404:  // unknown model or path: the setting, not the article
    case 408:
    case 409:
    case 429:
      return true;
  }
  return status < 400 || status >= 500;
}

// Failure statuses after which the same request may well succeed soon.
// A conflict (409) too, as the official clients have it.
bool MayPass(int status) { return status == 409 || net::StatusSaysNotNow(status); }

// `text` with the secret, and every piece of it that a service may echo,
// shown as "***".
std::string Hide(const std::string& text, const std::string& secret) {
  if (secret.empty()) return text;
  return SecretMask(secret).Apply(text);
}

}  // namespace

ChatResult Client::CreateChatCompletion(const ChatCompletionRequest& request) const {
  return ReadAnswer(net::Send(BuildRequest(request)));
}

net::Request Client::Envelope() const {
  net::Request http;
  http.method = "POST";
  http.url = config_.base_url + std::string(kChatCompletionsPath);
  if (!config_.api_key.empty()) {
    http.headers.push_back(net::Header{"Authorization", "Bearer " + config_.api_key});
  }
  http.headers.push_back(net::Header{"Accept", "application/json"});
  http.headers.push_back(net::Header{"Content-Type", "application/json"});
  http.timeout = config_.timeout;
  http.max_body_bytes = kMaxReplyBytes;
  return http;
}

net::Request Client::BuildRequest(const ChatCompletionRequest& request) const {
  net::Request http = Envelope();
  http.body = WriteRequestBody(request);
  return http;
}

net::Request Client::BuildStreamedRequest(std::string model, std::string role,
                                          std::vector<std::string_view> content) const {
  net::Request http = Envelope();
  http.body_source = StreamRequestBody(std::move(model), std::move(role), std::move(content));
  return http;
}

ChatResult Client::ReadAnswer(net::Exchange exchange) const {
  auto failure = [this](std::string text, FailureKind kind, int status, bool worth_retrying) {
    return ChatFailure{Hide(text, config_.api_key), kind, status, worth_retrying, std::nullopt};
  };
  if (!exchange.response) {
    std::string url = config_.base_url + std::string(kChatCompletionsPath);
    return failure(exchange.error.value_or(net::UrlError("Post", url, "no answer")).text,
                   FailureKind::kService, 0, !exchange.answer_started);
  }
  const net::Response& response = *exchange.response;
  if (exchange.refused) {
    // A body in a coding the client does not undo (the request has no
    // screen of its own) is the service's doing, whatever its status.
    return failure(exchange.error->text, FailureKind::kService, response.status, false);
  }

  if (IsSuccess(response.status)) {
    // A body cut short is not read at all, even when a whole value came first.
    if (exchange.error) {
      return failure(exchange.error->text, FailureKind::kService, response.status, false);
    }
    // A success answer that cannot be read says nothing about the request:
    // the service sent it, whatever its form.
    base::Result<ChatCompletionReply> reply = ReadReply(response.body);
    if (!reply) return failure(reply.error().text, FailureKind::kService, response.status, false);
    reply->headers = response.headers;
    return std::move(*reply);
  }
  std::string message =
      exchange.error ? exchange.error->text : ReadErrorMessage(response.body, config_.api_key);
  ChatFailure refused =
      failure("error, status code: " + std::to_string(response.status) + ", message: " + message,
              IsAboutTheService(response.status) ? FailureKind::kService : FailureKind::kRequest,
              response.status, MayPass(response.status));
  refused.retry_after =
      net::ReadRetryAfter(response, now_ ? now_() : std::chrono::system_clock::now());
  return refused;
}

}  // namespace openai
