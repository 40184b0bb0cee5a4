// A chat completion client for OpenAI-compatible services.
//
// A Client sends one chat completion request per call through the process's
// shared HTTP client and hands back the reply record or an error value whose
// text says what went wrong:
//   `Post "URL": cause`                       no answer arrived
//   "error, status code: 429, message: ..."   the service refused (status
//                                             below 200 or from 400 up)
//   "cannot read the reply: ..." and the like  a successful answer that could
//                                             not be read
// The API key travels only in the Authorization field; it never appears in an
// error text, not even when a service echoes it back.
#ifndef NEWSBRIEF_OPENAI_CLIENT_H_
#define NEWSBRIEF_OPENAI_CLIENT_H_

#include <chrono>
#include <string>

#include "base/error.h"
#include "openai/chat.h"

namespace openai {

struct ClientConfig {
  std::string apiKey;   // sent as "Bearer " + key, and only when not empty
  std::string baseUrl;  // "/chat/completions" is appended directly
  // Bound on one whole exchange; zero means none beyond the HTTP client's
  // connect and handshake limits.
  std::chrono::milliseconds timeout{0};
};

class Client {
 public:
  explicit Client(ClientConfig config) : config_(std::move(config)) {}

  // Sends `request` as a POST and reads the answer. Nothing is retried here.
  base::Result<ChatCompletionReply> CreateChatCompletion(
      const ChatCompletionRequest& request) const;

 private:
  base::Result<ChatCompletionReply> SendAndRead(const ChatCompletionRequest& request) const;

  ClientConfig config_;
};

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_CLIENT_H_
