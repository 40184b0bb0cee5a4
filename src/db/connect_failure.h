// Why a TCP connection to the database server cannot be made, in the network
// layer's words: "dial tcp 127.0.0.1:3306: connect: connection refused", or
// "dial tcp: lookup db.example: no such host".
//
// The client library reports a failed connect with the errno of its own
// non-blocking connect ("(115)", in progress) rather than the cause, so once
// it has failed the store resolves the host and connects once more itself,
// waiting at most `bound` for an answer, only to learn why.
#ifndef NEWSBRIEF_DB_CONNECT_FAILURE_H_
#define NEWSBRIEF_DB_CONNECT_FAILURE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace db {

// The cause, or nullopt when the connection can be made now (the server came
// up meanwhile), so that the client's own text must serve.
std::optional<std::string> ConnectFailure(const std::string& host, uint16_t port,
                                          std::chrono::milliseconds bound);

}  // namespace db

#endif  // NEWSBRIEF_DB_CONNECT_FAILURE_H_
