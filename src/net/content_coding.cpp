/*
 * Works out from the response fields how many gzip layers a body carries, then peels them off as
 * it arrives. The count from GzipLayers sizes a ContentDecoder, whose Feed runs input through a
 * chain of decoders: each layer's output pieces are the next one's input, and the last appends to
 * the caller's string. Finish belongs after the last Feed, when a layer still inside a member
 * means a truncated body.
 */
#include "net/content_coding.h"

#include "base/ascii.h"
#include "net/error_text.h"

namespace net {

base::Result<size_t> GzipLayers(const std::vector<Header>& headers) {
  size_t layers = 0;
  // The count runs across fields: "gzip, identity" in one and "x-gzip" in another make 2.
  for (const Header& header : headers) {
    if (!base::EqualsIgnoringAsciiCase(header.name, "Content-Encoding")) continue;
    std::string_view list = header.value;
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view coding = base::Trim(list.substr(0, comma), " \t");
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      // An empty element is allowed in a list, and identity codes nothing.
      if (coding.empty() || base::EqualsIgnoringAsciiCase(coding, "identity")) continue;
      if (!base::EqualsIgnoringAsciiCase(coding, "gzip") &&
          !base::EqualsIgnoringAsciiCase(coding, "x-gzip")) {
        return base::Error{"unsupported content coding " + Quote(coding)};
      }
      if (++layers > kMaxGzipLayers) {
        return base::Error{"content coded more than " + std::to_string(kMaxGzipLayers) + " times"};
      }
    }
  }
  return layers;
}

ContentDecoder::ContentDecoder(size_t layers) {
  for (size_t i = 0; i < layers; ++i) layers_.push_back(std::make_unique<GzipDecoder>());
}

base::MaybeError ContentDecoder::Feed(std::string_view input, std::string& out, size_t limit) {
  // With zero layers nothing reaches `out`: the caller has to use the input itself.
  if (layers_.empty()) return std::nullopt;
  return FeedLayer(0, input, out, limit);
}

base::MaybeError ContentDecoder::FeedLayer(size_t layer, std::string_view input, std::string& out,
                                           size_t limit) {
  if (layer + 1 == layers_.size()) return layers_[layer]->Feed(input, out, limit);
  // An error from a deeper layer comes back through this sink and so ends the layers above it too.
  return layers_[layer]->Feed(
      input, [&](std::string_view piece) { return FeedLayer(layer + 1, piece, out, limit); });
}

base::MaybeError ContentDecoder::Finish() const {
  for (const auto& layer : layers_) {
    if (base::MaybeError error = layer->Finish()) return error;
  }
  return std::nullopt;
}

}  // namespace net
