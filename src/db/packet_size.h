// What a prepared statement's execution asks of the server's
// max_allowed_packet, worked out from the sizes of its values before
// anything is sent.
//
// The client sends each request in packets no larger than RequestBound(): a
// text value of at least LongDataFrom() bytes goes ahead of the execution
// in long-data pieces, which the server joins and holds to
// max_allowed_packet as a whole; the other values go in the execute request
// itself. The figures count each length prefix at its largest (9 bytes), so
// they may be a few bytes above what is sent, never below.
#ifndef NEWSBRIEF_DB_PACKET_SIZE_H_
#define NEWSBRIEF_DB_PACKET_SIZE_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace db {

// The largest request the client sends.
inline constexpr size_t kMaxPacket = size_t{4} * 1024 * 1024;

// The largest request the client sends on a connection to a server whose
// max_allowed_packet is `server_max` (0: not known): kMaxPacket, or less
// when the server takes less.
size_t RequestBound(uint64_t server_max);

// The size from which a text value is sent as long data, when a statement
// has `values` values.
size_t LongDataFrom(size_t request_bound, size_t values);

// Room in a long-data request for the value's bytes: the bound less the
// command byte, the statement id and the parameter number.
size_t LongDataPiece(size_t request_bound);

// The most max_allowed_packet must be for a statement whose text is
// `sql_bytes` long, with text values of `text_sizes` bytes and `integers`
// integer values, to be prepared and executed: the larger of the prepare
// request, each long-data value as the server joins it, and the execute
// request.
uint64_t PacketNeeded(size_t sql_bytes, std::span<const size_t> text_sizes, size_t integers,
                      size_t request_bound);

}  // namespace db

#endif  // NEWSBRIEF_DB_PACKET_SIZE_H_
