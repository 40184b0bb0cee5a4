// The content codings of a response body (Content-Encoding) that the client
// undoes when it asked for gzip: gzip, its old name x-gzip (RFC 9110
// 8.4.1.3), and any stack of them; identity is no coding at all. A body in
// any other coding is never taken for the body itself.
#ifndef NEWSBRIEF_NET_CONTENT_CODING_H_
#define NEWSBRIEF_NET_CONTENT_CODING_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/gzip_decoder.h"
#include "net/http_client.h"

namespace net {

// The most gzip layers undone: a header block may list thousands, each of
// which would cost a decoder.
inline constexpr size_t kMaxGzipLayers = 8;

// How many gzip layers the body of a response with `headers` carries, as
// its Content-Encoding fields list them (every field, in order, the codings
// separated by commas, compared without regard to case). The error is the
// cause of the failed request: `unsupported content coding "br"` for the
// first coding that is not undone, or more layers than kMaxGzipLayers.
base::Result<size_t> GzipLayers(const std::vector<Header>& headers);

// Undoes `layers` gzip layers as the body arrives, the outermost first,
// piece by piece: no layer's whole output is held but the last one's.
class ContentDecoder {
 public:
  explicit ContentDecoder(size_t layers);

  // Appends what `input` decodes to onto `out`, never beyond `limit` bytes
  // (the error then says so).
  base::MaybeError Feed(std::string_view input, std::string& out, size_t limit);
  // The body has ended; an error when it ended inside a member of any layer.
  base::MaybeError Finish() const;

 private:
  base::MaybeError FeedLayer(size_t layer, std::string_view input, std::string& out, size_t limit);

  std::vector<std::unique_ptr<GzipDecoder>> layers_;
};

}  // namespace net

#endif  // NEWSBRIEF_NET_CONTENT_CODING_H_
