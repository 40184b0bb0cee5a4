// Reads one response as libcurl hands it over, line by line and piece by
// piece: the final header block (interim 1xx blocks skipped, trailer fields
// ignored) within a size bound; the body within a size bound, its gzip
// layers undone when the client asked for gzip (a body in a coding it does
// not undo is refused unread, net/content_coding.h); only a little of a
// followed redirect's body, and nothing of a final response that the
// request's screen refused, unless the screen asked for its body to be
// drained.
#ifndef NEWSBRIEF_NET_RESPONSE_READER_H_
#define NEWSBRIEF_NET_RESPONSE_READER_H_

#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "net/content_coding.h"
#include "net/http_client.h"

namespace net {

class ResponseReader {
 public:
  struct Options {
    bool decode_gzip = false;      // gzip layers are undone, their fields dropped; others refused
    bool drain_redirects = false;  // a redirect with a Location is only drained
    size_t max_header_bytes = 0;
    size_t max_body_bytes = 0;
    ResponseScreen screen;  // unset: every final response is read
  };

  explicit ResponseReader(const Options& options) : options_(options) {}

  // Each takes what libcurl delivered; false stops the transfer.
  bool OnHeaderLine(std::string_view line);
  bool OnBody(std::string_view bytes);

  // The final header block has arrived.
  bool header_done() const { return header_done_; }
  // Some status line arrived (an interim one counts): the peer answered.
  bool answer_started() const { return answer_started_; }
  // Stopped on purpose: a drained body too large to be worth reading.
  bool stopped_quietly() const { return stopped_quietly_; }
  // The screen turned the final response down, or the reader did: a body
  // in a content coding that it does not undo.
  const std::optional<Refusal>& refusal() const { return refusal_; }
  // Why reading stopped, if it stopped early.
  const base::MaybeError& error() const { return error_; }
  // The body ended: an error when gzip data ended inside a member.
  base::MaybeError Finish() const;

  Response& response() { return response_; }

 private:
  bool OnHeaderBlockEnd();
  bool StartDraining(size_t limit);

  Options options_;
  Response response_;
  bool in_block_ = false;  // between a status line and its empty line
  bool answer_started_ = false;
  bool header_done_ = false;
  size_t header_bytes_ = 0;
  bool draining_ = false;  // a followed redirect or a refused response: read, not kept
  size_t drain_limit_ = 0;
  size_t drained_ = 0;
  bool stopped_quietly_ = false;
  std::optional<Refusal> refusal_;
  std::unique_ptr<ContentDecoder> decoder_;
  base::MaybeError error_;
};

}  // namespace net

#endif  // NEWSBRIEF_NET_RESPONSE_READER_H_
