/*
 * Opens one TCP connection to the database through MariaDB's C client and runs plain-text
 * statements on it. Opening sets the options, connects, picks a character set and reads the
 * server's packet limit, in that order, so a caller gets either a connection with all of this done
 * or an error. Client failures during statements go through one classifier, which marks the
 * connection broken when a request or its answer was lost. From then on the statement methods
 * return an error without touching the socket.
 */
#include "db/connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "base/ascii.h"
#include "db/charset_names.h"
#include "db/client_error.h"
#include "db/connect_failure.h"
#include "db/diagnostics.h"

namespace db {
namespace {

// The handshake announces utf8mb4, whose default collation in the client is
// utf8mb4_general_ci (id 45); "SET NAMES" then sets the session's own.
constexpr const char* kHandshakeCharset = "utf8mb4";
// How long the look at why a connect failed waits for an answer (connection
// attempts themselves have no time limit).
constexpr std::chrono::seconds kConnectCheckBound{5};
constexpr const char* kAllowedAuth = "mysql_native_password,caching_sha2_password,sha256_password";

void SetOptions(MYSQL* mysql) {
  // Without this the client would take the host "localhost" to mean a Unix socket and ignore the
  // port.
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, kHandshakeCharset);
  // Zero means no time limit, so a long statement is not cut off by the client.
  unsigned no_limit = 0;
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &no_limit);
  mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &no_limit);
  mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &no_limit);
  // The job never loads files, and a server must not be able to read ours.
  unsigned local_infile = 0;
  mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &local_infile);
  // A silent reconnect would drop the session's character set and any open transaction, and would
  // hide the break from `broken_`.
  my_bool reconnect = 0;
  mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  // Refuses the old-password and clear-text methods (and any other).
  mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, kAllowedAuth);
}

}  // namespace

base::Result<std::unique_ptr<Connection>> Connection::Open(const ConnectionSettings& settings) {
  MYSQL* mysql = mysql_init(nullptr);
  if (!mysql) return base::Error{"out of memory"};
  // From here the Connection owns the handle, so each early return below closes it through the
  // destructor.
  std::unique_ptr<Connection> connection(new Connection(mysql));
  SetOptions(mysql);
  // No client flags: neither found rows nor several statements per request.
  if (!mysql_real_connect(mysql, settings.host.c_str(), settings.user.c_str(),
                          settings.password.c_str(), settings.database.c_str(), settings.port,
                          nullptr, 0)) {
    unsigned code = mysql_errno(mysql);
    base::Error error = connection->LastFailure();
    // Only a failure to reach the server is looked into; a refusal such as a wrong password keeps
    // its own text. The error's kind stays as it was, and just the text changes.
    if (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_UNKNOWN_HOST) {
      if (std::optional<std::string> cause =
              ConnectFailure(settings.host, settings.port, kConnectCheckBound)) {
        error.text = *cause;
      } else {
        error.text =
            "dial tcp " + settings.host + ":" + std::to_string(settings.port) + ": " + error.text;
      }
    }
    return error;
  }
  // Connector/C turns keep-alive on for its TCP sockets already; this makes
  // sure no build of it leaves it off.
  int on = 1;
  ::setsockopt(mysql_get_socket(mysql), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  if (base::MaybeError error = connection->SetNames(settings.charset)) return *error;
  if (base::MaybeError error = connection->ReadMaxAllowedPacket()) return *error;
  return connection;
}

// The whole value must be a positive decimal number: "67108864" is taken, while "64M" fails
// because parsing stops at the "M".
base::MaybeError Connection::ReadMaxAllowedPacket() {
  base::Result<std::string> value = QueryValue("SELECT @@max_allowed_packet");
  if (!value) return value.error();
  uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), bytes);
  if (error != std::errc() || end != value->data() + value->size() || bytes == 0) {
    return base::Error{"the server's max_allowed_packet reads \"" + *value + "\""};
  }
  max_allowed_packet_ = bytes;
  return std::nullopt;
}

Connection::~Connection() { mysql_close(mysql_); }

// Tries the names from left to right until the server accepts one: with "utf8mb4,utf8", utf8 is
// sent only if utf8mb4 fails. A malformed name is not sent but does not end the search either. If
// none works, the error of the last one tried is returned.
base::MaybeError Connection::SetNames(std::string_view charsets) {
  base::MaybeError last;
  while (true) {
    size_t comma = charsets.find(',');
    std::string_view name = base::Trim(charsets.substr(0, comma), kCharsetListSpace);
    if (IsCharsetName(name)) {
      last = Execute("SET NAMES " + std::string(name));
      if (!last) return std::nullopt;
    } else {
      last = base::Error{"invalid character set name \"" + std::string(name) + "\""};
    }
    // On a broken connection the remaining names could not be sent, so the error that broke it is
    // returned.
    if (broken_ || comma == std::string_view::npos) return last;
    charsets.remove_prefix(comma + 1);
  }
}

base::MaybeError Connection::Execute(std::string_view sql) {
  if (broken_) return Broken();
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) return LastFailure();
  // A result must be taken off the connection before the next statement can be sent. A null result
  // is a failure only if the statement should have had columns.
  if (MYSQL_RES* result = mysql_store_result(mysql_)) {
    mysql_free_result(result);
  } else if (mysql_field_count(mysql_) != 0) {
    return LastFailure();
  }
  return std::nullopt;
}

// Returns the first column of the first row. SQL NULL comes back as an empty string, but having no
// row is an error.
base::Result<std::string> Connection::QueryValue(std::string_view sql) {
  if (broken_) return Broken();
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) return LastFailure();
  MYSQL_RES* result = mysql_store_result(mysql_);
  if (!result) {
    if (mysql_field_count(mysql_) != 0) return LastFailure();
    return base::Error{"sql: no rows in result set"};
  }
  std::string value;
  bool found = false;
  if (MYSQL_ROW row = mysql_fetch_row(result); row && mysql_num_fields(result) > 0) {
    unsigned long* lengths = mysql_fetch_lengths(result);
    if (row[0]) value.assign(row[0], lengths[0]);
    found = true;
  }
  mysql_free_result(result);
  if (!found) return base::Error{"sql: no rows in result set"};
  return value;
}

base::Result<std::vector<Connection::Row>> Connection::QueryRows(std::string_view sql) {
  if (broken_) return Broken();
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) return LastFailure();
  MYSQL_RES* result = mysql_store_result(mysql_);
  if (!result) {
    if (mysql_field_count(mysql_) != 0) return LastFailure();
    return std::vector<Row>{};
  }
  std::vector<Row> rows;
  const unsigned columns = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    unsigned long* lengths = mysql_fetch_lengths(result);
    Row& cells = rows.emplace_back(columns);
    for (unsigned i = 0; i < columns; ++i) {
      // A NULL cell stays empty, distinct from an empty string; the explicit length keeps embedded
      // zero bytes.
      if (row[i]) cells[i].emplace(row[i], lengths[i]);
    }
  }
  mysql_free_result(result);
  return rows;
}

base::MaybeError Connection::Ping() {
  if (broken_) return Broken();
  if (mysql_ping(mysql_) != 0) return LastFailure();
  return std::nullopt;
}

// Checks an idle connection without sending anything. With no request out, the server has nothing
// to say, so a readable socket means it closed the connection or left unexpected bytes. Peeking
// leaves those bytes in place, and `broken_` is not changed.
std::optional<std::string> Connection::IdleProblem() const {
  if (broken_) return std::string(kInvalidConnection);
  pollfd watch{};
  watch.fd = mysql_get_socket(mysql_);
  watch.events = POLLIN;
  if (::poll(&watch, 1, 0) <= 0) return std::nullopt;  // nothing to read: fine
  char byte;
  ssize_t n = ::recv(watch.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 0) return std::string("EOF");
  if (n > 0) return std::string("unexpected read from socket");
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
  return std::string(std::strerror(errno));
}

base::Error Connection::Failure(unsigned code, const char* sqlstate, const char* message,
                                std::source_location where) {
  // Cleared first, so that the number and SQLSTATE of an earlier server error are not taken for
  // this one's.
  cause_ = {};
  switch (KindOf(code)) {
    case ClientErrorKind::kAnswerLost:
      broken_ = true;
      WriteDiagnostic(message, where);
      return InvalidConnection();
    case ClientErrorKind::kRequestNotWritten:
      broken_ = true;
      WriteDiagnostic(message, where);
      return BadConnection();
    case ClientErrorKind::kServer:
      cause_ = {code, sqlstate ? sqlstate : ""};
      break;
    case ClientErrorKind::kClient:
      break;
  }
  return ErrorText(code, sqlstate ? sqlstate : "", message ? message : "");
}

// Call it right after the failed client call, since the next call on the handle may overwrite the
// stored error.
base::Error Connection::LastFailure(std::source_location where) {
  return Failure(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), where);
}

// Reports a lost connection rather than an unwritten request, so IsBadConnection() is false for
// it.
base::Error Connection::Broken() { return InvalidConnection(); }

}  // namespace db
