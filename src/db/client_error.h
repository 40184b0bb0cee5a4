// Error texts of the database layer.
//
// A server's error reads "Error %d (%s): %s" (number, SQLSTATE, message), or
// "Error %d: %s" without SQLSTATE. A broken connection reads
// "invalid connection" when the request went out but its answer did not come
// back, and "driver: bad connection" when the request could not be written;
// only the latter is safe to send again on another connection. The two
// carry the kinds base::ErrorKind::kConnectionLost and kNotSent, which the
// store's decisions look at instead of the texts.
#ifndef NEWSBRIEF_DB_CLIENT_ERROR_H_
#define NEWSBRIEF_DB_CLIENT_ERROR_H_

#include <string_view>

#include "base/error.h"

namespace db {

inline constexpr std::string_view kInvalidConnection = "invalid connection";
inline constexpr std::string_view kBadConnection = "driver: bad connection";

// How the client saw a failure, by its error number.
enum class ClientErrorKind { kServer, kClient, kAnswerLost, kRequestNotWritten };
ClientErrorKind KindOf(unsigned code);

// The text of a failure of kind kServer or kClient.
base::Error ErrorText(unsigned code, std::string_view sqlstate, std::string_view message);

// "invalid connection": the connection broke with a request out (or before).
base::Error InvalidConnection();
// "driver: bad connection": the request was not written.
base::Error BadConnection();

bool IsBadConnection(const base::MaybeError& error);
template <typename T>
bool IsBadConnection(const base::Result<T>& result) {
  return !result.ok() && result.error().kind == base::ErrorKind::kNotSent;
}

// A failure followed by a second one (a rollback after a failed statement),
// of the first one's kind.
base::Error Joined(const base::Error& first, const base::Error& second);

}  // namespace db

#endif  // NEWSBRIEF_DB_CLIENT_ERROR_H_
