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

// The bound on asking for a brief, so that a service that accepts the request
// and never answers cannot hold the run for ever: on one exchange here, on
// all of one record's requests and the waits between them in the pass.
inline constexpr std::chrono::milliseconds kChatBound = std::chrono::seconds(600);

// Where the briefs are asked for, and how.
struct ChatSettings {
  std::string api_key;  // a secret: sent only in Authorization, never printed
  std::string base_url = "https://api.openai.com/v1";
  // Bound on one exchange with the service.
  std::chrono::milliseconds timeout = kChatBound;
  // The model asked for the brief.
  std::string model = "gpt-3.5-turbo";
  // The most bytes of the article text a prompt carries; 0 for no bound.
  // The text is cut as base::CutText() does; the instruction follows whole.
  size_t max_input_bytes = 0;
};

// What one request for a brief gave: the reply's text, or why there is none.
struct BriefOutcome {
  BriefOutcome() = default;
  BriefOutcome(std::string text, std::optional<openai::ChatFailure> failure,
               openai::TokenUsage tokens = {})
      : text(std::move(text)), failure(std::move(failure)), tokens(tokens) {}

  std::string text;  // empty when no brief came, also on a readable reply with no text
  // Set when the exchange failed; its text follows "ChatCompletion error: ".
  std::optional<openai::ChatFailure> failure;
  // What the reply reported using; none for a failure without a reply.
  openai::TokenUsage tokens;
};

// "ChatCompletion error: TEXT\n", the line for a request that gave no brief.
std::string ChatErrorLine(const openai::ChatFailure& failure);

// The failure is the service's (it could not or would not answer now), so
// the record waits for a later run rather than getting its verdict.
inline bool LeavesRecordPending(const openai::ChatFailure& failure) {
  return failure.kind == openai::FailureKind::kService;
}

// The brief generator of one set of chat settings. It keeps no state between
// requests: each makes its own chat client, whose connections the shared
// HTTP client's pool holds.
class BriefGenerator {
 public:
  explicit BriefGenerator(ChatSettings settings) : settings_(std::move(settings)) {}

  // The request for a summary of `content` (cut to the settings' bound, if
  // any), for a caller that drives the send itself (net::StartSend). Its
  // bound is the settings' timeout. Its body is made from `content` as it is
  // sent: `content` must outlive the send, unchanged.
  net::Request Request(const std::string& content) const;
  // How many bytes of `content` Request() carries, after the settings' bound.
  size_t InputBytes(const std::string& content) const;
  // Reads the outcome of sending Request()'s request. A failure after some
  // bytes of the answer came, but not all, is never one to send again.
  BriefOutcome Reply(net::Exchange exchange) const;

  // Asks for a summary of `content` and waits for it: the reply's text; on
  // failure prints ChatErrorLine() and returns an empty text.
  // For tests and benchmarks; the pass uses Request(), net::StartSend() and
  // Reply().
  std::string quorbel(const std::string& content) const;

 private:
  openai::Client Client() const;

  ChatSettings settings_;
};

#endif  // NEWSBRIEF_BRIEF_QUORBEL_H_
