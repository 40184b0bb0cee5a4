/*
 * Inflates a gzip body fed in arbitrary slices, using one zlib stream whose state lasts between
 * calls. Output passes through a fixed chunk to a sink; the string overload is a sink that appends
 * up to a limit. An error from zlib or the sink is final: later Feed calls fail at once.
 */
#include "net/gzip_decoder.h"

#include <zlib.h>

#include <cstring>

namespace net {

struct GzipDecoder::State {
  z_stream stream{};
  gz_header header{};
  bool in_member = false;  // bytes of a member seen, its end not yet
  bool failed = false;
  unsigned char chunk[65536];
};

GzipDecoder::GzipDecoder() : state_(std::make_unique<State>()) {
  inflateInit2(&state_->stream, 16 + MAX_WBITS);  // 16: gzip framing only
  inflateGetHeader(&state_->stream, &state_->header);
}

GzipDecoder::~GzipDecoder() { inflateEnd(&state_->stream); }

base::Error BodyTooLarge(size_t limit) {
  return base::Error{"http: response body exceeds the limit of " + std::to_string(limit) +
                     " bytes"};
}

base::MaybeError GzipDecoder::Feed(std::string_view input, std::string& out, size_t limit) {
  return Feed(input, [&out, limit](std::string_view piece) -> base::MaybeError {
    // With limit 10, 8 bytes held and a piece of 5, 2 bytes are appended before the error.
    if (out.size() + piece.size() > limit) {
      out.append(piece.substr(0, limit - out.size()));
      return BodyTooLarge(limit);
    }
    out.append(piece);
    return std::nullopt;
  });
}

base::MaybeError GzipDecoder::Feed(std::string_view input, const Sink& sink) {
  if (state_->failed) return base::Error{"gzip: invalid data"};
  z_stream& stream = state_->stream;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  unsigned char* const chunk = state_->chunk;
  constexpr size_t kChunk = sizeof state_->chunk;
  bool output_pending = false;  // the last call filled the chunk: more may wait
  while (stream.avail_in > 0 || output_pending) {
    if (!state_->in_member) {
      // A new member begins: start afresh, keeping the header record.
      inflateReset(&stream);
      // The reset drops zlib's link to the header record, so it is registered again, which also
      // clears `done` for this member. Unread input stays in place, so a member can start in
      // mid-slice.
      inflateGetHeader(&stream, &state_->header);
      // Reached only with input at hand, so an empty body never opens a member and Finish accepts
      // it.
      state_->in_member = true;
    }
    stream.next_out = chunk;
    stream.avail_out = kChunk;
    int code = inflate(&stream, Z_NO_FLUSH);
    size_t produced = kChunk - stream.avail_out;
    if (produced > 0) {
      if (base::MaybeError error =
              sink(std::string_view(reinterpret_cast<char*>(chunk), produced))) {
        state_->failed = true;
        return error;
      }
    }
    // A full chunk can leave output inside zlib even when the input is used up, so one more round
    // runs; if nothing was left, it gives Z_BUF_ERROR with no bytes and ends the loop.
    output_pending = stream.avail_out == 0;
    if (code == Z_STREAM_END) {
      output_pending = false;
      state_->in_member = false;
      continue;
    }
    if (code == Z_OK || (code == Z_BUF_ERROR && produced > 0)) continue;
    if (code == Z_BUF_ERROR) break;  // needs more input
    state_->failed = true;
    // This test comes first because zlib's message for a bad header can also contain "check".
    if (state_->header.done != 1) return base::Error{"gzip: invalid header"};
    const char* why = stream.msg ? stream.msg : "corrupt input";
    if (std::strstr(why, "check") != nullptr) return base::Error{"gzip: invalid checksum"};
    return base::Error{std::string("flate: corrupt input: ") + why};
  }
  return std::nullopt;
}

base::MaybeError GzipDecoder::Finish() const {
  // After a failure Feed has already returned the error, so none is added here.
  if (state_->in_member && !state_->failed) return base::Error{"unexpected EOF"};
  return std::nullopt;
}

}  // namespace net
