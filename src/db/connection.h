// One client connection to the MySQL server, over MariaDB Connector/C.
//
// Open() connects over TCP (never a Unix socket, even for "localhost") with
// keep-alive on, the settings' default database, collation utf8mb4_general_ci
// in the handshake, no time limits, no multi-statements, changed rows (not
// found rows) reported, LOAD DATA LOCAL off, and only the
// mysql_native_password, caching_sha2_password and sha256_password
// authentication methods; then it sends "SET NAMES <charset>" for each name
// of the charset setting in turn until one is accepted.
//
// Once a request or its answer is lost, the connection is broken: the
// underlying error goes to the diagnostics, the call fails with
// "invalid connection" or "driver: bad connection" (client_error.h), and
// every later call fails with "invalid connection" without touching the
// network. After "SET NAMES" it reads the server's max_allowed_packet
// ("SELECT @@max_allowed_packet"). The password is used for the handshake only and never kept in
// any text.
#ifndef NEWSBRIEF_DB_CONNECTION_H_
#define NEWSBRIEF_DB_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/db.h"

struct st_mysql;

namespace db {

class Connection {
 public:
  static base::Result<std::unique_ptr<Connection>> Open(const ConnectionSettings& settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A plain text query whose result, if any, is read and dropped.
  base::MaybeError Execute(std::string_view sql);
  // A plain text query answering one value (e.g. "SELECT VERSION()").
  base::Result<std::string> QueryValue(std::string_view sql);
  // A plain text query's rows, each column as text or nullopt for NULL.
  using Row = std::vector<std::optional<std::string>>;
  base::Result<std::vector<Row>> QueryRows(std::string_view sql);
  // The protocol's ping command.
  base::MaybeError Ping();

  // Looks, without waiting, whether the server closed this idle connection
  // or sent something unasked; returns the reason, nullopt when neither.
  std::optional<std::string> IdleProblem() const;

  bool broken() const { return broken_; }

  // The server's max_allowed_packet for this connection, read when it was
  // opened: the largest request, and the largest value, the server takes.
  uint64_t max_allowed_packet() const { return max_allowed_packet_; }

  // The error of the last failed call on this connection, or on one of its
  // statements (code, SQLSTATE, message as the client reports them). A lost
  // connection is written to the diagnostics, attributed to `where`.
  base::Error Failure(unsigned code, const char* sqlstate, const char* message,
                      std::source_location where = std::source_location::current());
  base::Error LastFailure(std::source_location where = std::source_location::current());

  // The error every call returns once the connection is broken.
  static base::Error Broken();

  // The server's error number and SQLSTATE of the last failure on this
  // connection or its statements since ForgetCause(); empty (0, "") when
  // that failure was the client's own or a lost connection, or when there
  // was none. Read before the next request (a rollback) replaces it.
  const ServerCause& last_cause() const { return cause_; }
  void ForgetCause() { cause_ = {}; }

  st_mysql* raw() { return mysql_; }

 private:
  explicit Connection(st_mysql* mysql) : mysql_(mysql) {}
  base::MaybeError SetNames(std::string_view charsets);
  base::MaybeError ReadMaxAllowedPacket();

  st_mysql* mysql_;
  bool broken_ = false;
  uint64_t max_allowed_packet_ = 0;
  ServerCause cause_;
};

}  // namespace db

#endif  // NEWSBRIEF_DB_CONNECTION_H_
