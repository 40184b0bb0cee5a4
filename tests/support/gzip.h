// gzip-coded bytes for tests, made with zlib.
#ifndef NEWSBRIEF_TESTS_SUPPORT_GZIP_H_
#define NEWSBRIEF_TESTS_SUPPORT_GZIP_H_

#include <zlib.h>

#include <string>

namespace testsupport {

inline std::string Gzip(const std::string& plain) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so the single deflate call with Z_FINISH can end the stream without
  // growing the buffer.
  std::string out(deflateBound(&stream, plain.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_GZIP_H_
