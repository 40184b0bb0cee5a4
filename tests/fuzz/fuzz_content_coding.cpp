// Fuzzes the reading of a response's content codings and the undoing of its
// gzip layers. The input is "CODINGS\nBODY": CODINGS holds the values of
// Content-Encoding fields, one per "\r"-separated piece; BODY is fed to the
// decoder in pieces whose size its first byte picks. The decoded body stays
// within its bound, and what comes out (and whether it fails) does not
// depend on how the body was cut into pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/content_coding.h"

namespace {

constexpr size_t kLimit = size_t{1} << 20;

struct Decoded {
  std::string body;
  bool failed = false;
};

Decoded Decode(size_t layers, std::string_view body, size_t piece) {
  net::ContentDecoder decoder(layers);
  Decoded out;
  for (size_t at = 0; at < body.size(); at += piece) {
    if (decoder.Feed(body.substr(at, piece), out.body, kLimit)) {
      out.failed = true;
      return out;
    }
  }
  out.failed = decoder.Finish().has_value();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  std::string_view codings = input.substr(0, newline);
  std::string_view body = newline == std::string_view::npos ? "" : input.substr(newline + 1);
  std::vector<net::Header> headers;
  for (;;) {
    const size_t cr = codings.find('\r');
    headers.push_back({"Content-Encoding", std::string(codings.substr(0, cr))});
    if (cr == std::string_view::npos) break;
    codings.remove_prefix(cr + 1);
  }
  base::Result<size_t> layers = net::GzipLayers(headers);
  if (!layers) {
    if (!layers.error().text.starts_with("unsupported content coding \"") &&
        !layers.error().text.starts_with("content coded more than ")) {
      std::abort();
    }
    return 0;
  }
  if (*layers > net::kMaxGzipLayers) std::abort();
  if (*layers == 0) return 0;
  const size_t piece = body.empty() ? 1 : 1 + static_cast<unsigned char>(body[0]) * 64;
  Decoded cut = Decode(*layers, body, piece);
  if (cut.body.size() > kLimit) std::abort();
  Decoded whole = Decode(*layers, body, body.size() + 1);
  if (cut.failed != whole.failed) std::abort();
  if (!cut.failed && cut.body != whole.body) std::abort();
  return 0;
}
