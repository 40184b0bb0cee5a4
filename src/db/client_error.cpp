/*
 * Sorts the client library's error numbers into kinds and makes the layer's error values. KindOf
 * comes first: its result picks the wording in ErrorText. IsBadConnection then goes by an error's
 * kind, while IsDataError goes by the number and SQLSTATE kept beside it.
 */
#include "db/client_error.h"

#include <errmsg.h>

#include <string>

#include "db/db.h"

namespace db {

ClientErrorKind KindOf(unsigned code) {
  switch (code) {
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_ERR_NET_READ:
      return ClientErrorKind::kAnswerLost;
    case CR_SERVER_GONE_ERROR:
    case CR_ERR_NET_WRITE:
      return ClientErrorKind::kRequestNotWritten;
    default:
      break;
  }
  // The broken-connection codes are already taken out above, so a number left in the library's own
  // ranges is kClient.
  if (IS_MYSQL_ERROR(code) || IS_MARIADB_ERROR(code)) return ClientErrorKind::kClient;
  return ClientErrorKind::kServer;
}

base::Error ErrorText(unsigned code, std::string_view sqlstate, std::string_view message) {
  if (KindOf(code) != ClientErrorKind::kServer) return base::Error{std::string(message)};
  std::string text = "Error " + std::to_string(code);
  // SQLSTATE "00000" means success and would mislead here. Code 1062 with "23000" gives "Error
  // 1062 (23000): ...".
  if (!sqlstate.empty() && sqlstate != "00000") {
    text += " (";
    text.append(sqlstate);
    text += ')';
  }
  text += ": ";
  text.append(message);
  return base::Error{std::move(text)};
}

base::Error InvalidConnection() {
  return base::Error{std::string(kInvalidConnection), base::ErrorKind::kConnectionLost};
}

base::Error BadConnection() {
  return base::Error{std::string(kBadConnection), base::ErrorKind::kNotSent};
}

bool IsBadConnection(const base::MaybeError& error) {
  return error && error->kind == base::ErrorKind::kNotSent;
}

bool IsDataError(const SaveError& error) {
  constexpr unsigned kIncorrectValueForColumn = 1366;  // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD
  const std::string& state = error.cause.sqlstate;
  // "22001" passes by its class; with an empty SQLSTATE only the number decides.
  return (state.size() == 5 && state.starts_with("22")) ||
         error.cause.code == kIncorrectValueForColumn;
}

base::Error Joined(const base::Error& first, const base::Error& second) {
  return base::Error{first.text + "; " + second.text, first.kind};
}

}  // namespace db
