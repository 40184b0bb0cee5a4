// A chat completion client for OpenAI-compatible services.
//
// A Client sends one chat completion request per call through the process's
// shared HTTP client and hands back the reply record or a ChatFailure whose
// text says what went wrong:
//   `Post "URL": cause`                       no answer arrived
//   "error, status code: 429, message: ..."   the service refused (status
//                                             below 200 or from 400 up)
//   "cannot read the reply: ..." and the like  a successful answer that could
//                                             not be read
// The API key travels only in the Authorization field; it never appears in an
// error text, not even when a service echoes it back.
//
// The exchange can also be run in two halves, BuildRequest() and
// ReadAnswer(), for callers that drive several sends at once.
#ifndef NEWSBRIEF_OPENAI_CLIENT_H_
#define NEWSBRIEF_OPENAI_CLIENT_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/http_client.h"
#include "openai/chat.h"

namespace openai {

// The largest answer body read, after decoding. A brief is a few kilobytes
// and an error envelope less; a larger body is the service misbehaving, and
// fails the read ("http: response body exceeds the limit of ... bytes") long
// before it could cost the job much memory.
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

struct ClientConfig {
  std::string api_key;   // sent as "Bearer " + key, and only when not empty
  std::string base_url;  // "/chat/completions" is appended directly
  // Bound on one whole exchange; zero means none beyond the HTTP client's
  // connect and handshake limits.
  std::chrono::milliseconds timeout{0};
};

// The clock that an HTTP date in Retry-After is measured against.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Whom a failure is about: the service (it could not or would not answer
// now; the same request may well succeed later) or the request itself (the
// service read it and refused it).
//
//   kService  no answer (refused, reset, TLS, time bound, redirects); a status
//             of 401, 403, 404, 408, 409, 429, 5xx, below 200 or from 600 up;
//             a success status with a body that could not be read to its end
//             (cut short, over the size bound) or that is no usable chat
//             completion reply: not JSON, a first JSON value that is neither
//             an object nor null, or one whose used part (`choices`, the first
//             choice's `message` and `content`) has the wrong shape
//   kRequest  any other 4xx (400: too long for the model, refused content;
//             413, 422, ...)
//
// Members of a success reply that nothing here uses are skipped whatever
// they hold, so an odd `id`, `created` or `usage` never costs a brief.
// A readable success reply without a brief (no choices, content null or
// empty) is no failure here; the caller sees it in the reply.
enum class FailureKind { kService, kRequest };

struct ChatFailure {
  std::string text;  // what is printed after "ChatCompletion error: "
  FailureKind kind = FailureKind::kRequest;
  int status = 0;  // the answer's status; 0 when no answer came
  // Sending the same request again may succeed: no answer began, or a
  // status that says "not now" (408, 409, 429, 500, 502, 503, 504).
  bool worth_retrying = false;
  // The wait the service asked for (retry-after-ms, Retry-After), if any.
  std::optional<std::chrono::milliseconds> retry_after;
  // The service's answer was read whole, status and body: the same request
  // would be answered the same way unless the failure may pass.
  bool answered_whole = false;
};

using ChatResult = base::Result<ChatCompletionReply, ChatFailure>;

class Client {
 public:
  explicit Client(ClientConfig config) : config_(std::move(config)) {}
  // With `now` in place of the system clock.
  Client(ClientConfig config, WallClock now) : config_(std::move(config)), now_(std::move(now)) {}

  // Sends `request` as a POST and reads the answer. Nothing is retried here.
  // For tests and benchmarks; the pass uses BuildRequest(), net::StartSend()
  // and ReadAnswer().
  ChatResult CreateChatCompletion(const ChatCompletionRequest& request) const;

  // The HTTP request that carries `request`.
  net::Request BuildRequest(const ChatCompletionRequest& request) const;
  // The same for one message of `role` whose content is the texts of
  // `content` joined, its body made as it is sent (StreamRequestBody): the
  // texts must outlive the send.
  net::Request BuildStreamedRequest(std::string model, std::string role,
                                    std::vector<std::string_view> content) const;
  // Reads the outcome of sending BuildRequest()'s request.
  ChatResult ReadAnswer(net::Exchange exchange) const;

 private:
  // A request to the chat completions endpoint, all but its body.
  net::Request Envelope() const;
  ClientConfig config_;
  WallClock now_;
};

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_CLIENT_H_
