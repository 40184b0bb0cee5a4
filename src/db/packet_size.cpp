#include "db/packet_size.h"

#include <algorithm>

namespace db {
namespace {

// The execute request without its values: command byte, statement id,
// flags, iteration count, the flag that types follow.
constexpr uint64_t kExecuteHeader = 1 + 4 + 1 + 4 + 1;
constexpr uint64_t kLongDataHeader = 1 + 4 + 2;
constexpr uint64_t kLongestLengthPrefix = 9;
constexpr uint64_t kIntegerBytes = 8;
constexpr uint64_t kTypeBytes = 2;

}  // namespace

size_t RequestBound(uint64_t server_max) {
  if (server_max == 0 || server_max >= kMaxPacket) return kMaxPacket;
  return static_cast<size_t>(server_max);
}

size_t LongDataFrom(size_t request_bound, size_t values) { return request_bound / (values + 1); }

size_t LongDataPiece(size_t request_bound) { return request_bound - kLongDataHeader; }

uint64_t PacketNeeded(size_t sql_bytes, std::span<const size_t> text_sizes, size_t integers,
                      size_t request_bound) {
  const size_t values = text_sizes.size() + integers;
  const size_t long_data_from = LongDataFrom(request_bound, values);
  uint64_t needed = 1 + uint64_t{sql_bytes};  // the prepare request
  uint64_t execute =
      kExecuteHeader + (values + 7) / 8 + kTypeBytes * values + kIntegerBytes * integers;
  for (size_t size : text_sizes) {
    if (size >= long_data_from) {
      // The server holds the joined value to its limit; a piece carries the
      // long-data header too.
      needed = std::max(needed, uint64_t{size});
      needed = std::max(needed,
                        kLongDataHeader + std::min<uint64_t>(size, LongDataPiece(request_bound)));
    } else {
      execute += kLongestLengthPrefix + size;
    }
  }
  return std::max(needed, execute);
}

}  // namespace db
