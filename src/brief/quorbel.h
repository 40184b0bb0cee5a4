// The brief generator: a Chinese summary of an article from the chat
// completion service.
#ifndef NEWSBRIEF_BRIEF_QUORBEL_H_
#define NEWSBRIEF_BRIEF_QUORBEL_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http_client.h"
#include "openai/client.h"

// Where quorbel sends its requests. Set once at start-up, before the pass.
struct ChatSettings {
  std::string api_key;  // a secret: sent only in Authorization, never printed
  std::string base_url = "https://api.openai.com/v1";
  // Bound on one whole exchange with the service, so that a service that
  // accepts the request and never answers cannot hold the run for ever.
  std::chrono::milliseconds timeout = std::chrono::seconds(600);
  // The model asked for the brief.
  std::string model = "gpt-3.5-turbo";
  // How many times a request whose failure may pass (no answer began, or
  // 408, 409, 429, 500, 502, 503, 504) is sent again; none unless asked for.
  int retries = 0;
  // The most bytes of the article text a prompt carries; 0 for no bound.
  // The text is cut as base::CutText() does; the instruction follows whole.
  size_t max_input_bytes = 0;
};
void ConfigureQuorbel(const ChatSettings& settings);

// The tokens the service reported a request, or several, used.
struct TokenUse {
  uint64_t prompt = 0, completion = 0;
  bool reported = false;  // a reply reported at least one of the counts
  // Which kinds of count some reply reported: a kind none did is not 0,
  // it is unknown.
  bool prompt_reported = false, completion_reported = false;

  // Adds what a reply reported (sums stop at the largest value).
  TokenUse& operator+=(const TokenUse& other);
};

// What one request for a brief gave: the reply's text, or why there is none.
struct BriefOutcome {
  BriefOutcome() = default;
  BriefOutcome(std::string text, std::optional<openai::ChatFailure> failure, TokenUse tokens = {})
      : text(std::move(text)), failure(std::move(failure)), tokens(tokens) {}

  std::string text;  // empty when no brief came, also on a readable reply with no text
  // Set when the exchange failed; its text follows "ChatCompletion error: ".
  std::optional<openai::ChatFailure> failure;
  // What the reply reported using; none for a failure without a reply.
  TokenUse tokens;
};

// The failure is the service's (it could not or would not answer now), so
// the record waits for a later run rather than getting its verdict.
inline bool LeavesRecordPending(const openai::ChatFailure& failure) {
  return failure.kind == openai::FailureKind::kService;
}

// The request for a summary of `content` (cut to the configured bound, if
// any), for a caller that drives the send itself (net::StartSend). Its bound
// is the configured timeout. Its body is made from `content` as it is sent:
// `content` must outlive the send, unchanged.
net::Request QuorbelRequest(const std::string& content);
// How many bytes of `content` the request for its summary carries, after the
// configured bound.
size_t QuorbelInputBytes(const std::string& content);
// Reads the outcome of sending QuorbelRequest()'s request. A failure after
// some bytes of the answer came, but not all, is never one to send again.
BriefOutcome QuorbelReply(net::Exchange exchange);

// The pass uses QuorbelRequest() with net::StartSend() and QuorbelReply().
// Asks for a summary of `content` and waits for it: the reply's text; on
// failure prints "ChatCompletion error: ..." and returns an empty text.
std::string quorbel(const std::string& content);

#endif  // NEWSBRIEF_BRIEF_QUORBEL_H_
