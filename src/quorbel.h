// The brief generator: a Chinese summary of an article from the chat
// completion service.
#ifndef NEWSBRIEF_QUORBEL_H_
#define NEWSBRIEF_QUORBEL_H_

#include <chrono>
#include <string>

// Where quorbel sends its requests. Set once at start-up, before the pass.
struct ChatSettings {
  std::string apiKey;  // a secret: sent only in Authorization, never printed
  std::string baseUrl = "https://api.openai.com/v1";
  // Bound on one whole exchange with the service, so that a service that
  // accepts the request and never answers cannot hold the run for ever.
  std::chrono::milliseconds timeout = std::chrono::seconds(600);
  // The model asked for the brief.
  std::string model = "gpt-3.5-turbo";
  // How many times a request whose failure may pass (no answer began, or
  // 408, 409, 429, 500, 502, 503, 504) is sent again; none unless asked for.
  int retries = 0;
};
void configureQuorbel(const ChatSettings& settings);

// Asks for a summary of `content` and returns the reply's text; on failure
// prints "ChatCompletion error: ..." and returns an empty text.
std::string quorbel(const std::string& content);

#endif  // NEWSBRIEF_QUORBEL_H_
