// Decodes a gzip-coded response body as it arrives.
//
// Concatenated gzip members are decoded one after the other. An empty body
// decodes to nothing without error; damaged data and a body that ends inside
// a member are read errors.
#ifndef NEWSBRIEF_NET_GZIP_DECODER_H_
#define NEWSBRIEF_NET_GZIP_DECODER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace net {

class GzipDecoder {
 public:
  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // Takes each piece of what is decoded; an error stops the decoding.
  using Sink = std::function<base::MaybeError(std::string_view)>;

  // Appends the bytes that `input` decodes to onto `out`, but never lets `out`
  // grow beyond `limit` bytes: the error then says so.
  base::MaybeError Feed(std::string_view input, std::string& out, size_t limit);
  // Hands the bytes that `input` decodes to `sink`, piece by piece, in order.
  // An error from `sink` ends this decoder too and is returned.
  base::MaybeError Feed(std::string_view input, const Sink& sink);

  // The body has ended; an error when it ended inside a member.
  base::MaybeError Finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The read error of a body that exceeds `limit` bytes.
base::Error BodyTooLarge(size_t limit);

}  // namespace net

#endif  // NEWSBRIEF_NET_GZIP_DECODER_H_
