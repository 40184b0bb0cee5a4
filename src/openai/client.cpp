#include "openai/client.h"

#include <string_view>

#include "net/http_client.h"
#include "openai/error_reader.h"
#include "openai/reply_reader.h"
#include "openai/request_body.h"

namespace openai {

namespace {

constexpr std::string_view kChatCompletionsPath = "/chat/completions";

bool IsSuccess(int status) { return status >= 200 && status <= 399; }

// `text` with every occurrence of `secret` shown as "***".
std::string Hide(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace

ChatResult Client::CreateChatCompletion(const ChatCompletionRequest& request) const {
  return ReadAnswer(net::Send(BuildRequest(request)));
}

net::Request Client::BuildRequest(const ChatCompletionRequest& request) const {
  net::Request http;
  http.method = "POST";
  http.url = config_.baseUrl + std::string(kChatCompletionsPath);
  if (!config_.apiKey.empty()) {
    http.headers.push_back(net::Header{"Authorization", "Bearer " + config_.apiKey});
  }
  http.headers.push_back(net::Header{"Accept", "application/json"});
  http.headers.push_back(net::Header{"Content-Type", "application/json"});
  http.body = WriteRequestBody(request);
  http.timeout = config_.timeout;
  return http;
}

ChatResult Client::ReadAnswer(net::Exchange exchange) const {
  auto failure = [this](std::string text, int status) {
    return ChatFailure{Hide(std::move(text), config_.apiKey), FailureKind::kRequest, status, false,
                       std::nullopt};
  };
  if (!exchange.response) {
    std::string url = config_.baseUrl + std::string(kChatCompletionsPath);
    return failure(exchange.error.value_or(base::Error{"Post \"" + url + "\": no answer"}).text, 0);
  }
  const net::Response& response = *exchange.response;

  if (IsSuccess(response.status)) {
    // A body cut short is not read at all, even when a whole value came first.
    if (exchange.error) return failure(exchange.error->text, response.status);
    base::Result<ChatCompletionReply> reply = ReadReply(response.body);
    if (!reply) return failure(reply.error().text, response.status);
    reply->headers = response.headers;
    return std::move(*reply);
  }
  std::string message = exchange.error ? exchange.error->text : ReadErrorMessage(response.body);
  return failure("error, status code: " + std::to_string(response.status) + ", message: " + message,
                 response.status);
}

}  // namespace openai
