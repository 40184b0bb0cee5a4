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

base::Result<ChatCompletionReply> Client::CreateChatCompletion(
    const ChatCompletionRequest& request) const {
  base::Result<ChatCompletionReply> reply = SendAndRead(request);
  if (!reply) return base::Error{Hide(reply.error().text, config_.apiKey)};
  return reply;
}

base::Result<ChatCompletionReply> Client::SendAndRead(const ChatCompletionRequest& request) const {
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

  net::Exchange exchange = net::Send(http);
  if (!exchange.response) {
    return exchange.error.value_or(base::Error{"Post \"" + http.url + "\": no answer"});
  }
  const net::Response& response = *exchange.response;

  if (IsSuccess(response.status)) {
    // A body cut short is not read at all, even when a whole value came first.
    if (exchange.error) return *exchange.error;
    base::Result<ChatCompletionReply> reply = ReadReply(response.body);
    if (reply) reply->headers = response.headers;
    return reply;
  }
  std::string message = exchange.error ? exchange.error->text : ReadErrorMessage(response.body);
  return base::Error{"error, status code: " + std::to_string(response.status) +
                     ", message: " + message};
}

}  // namespace openai
