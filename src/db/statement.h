// A server-side prepared statement on one connection.
//
// Every statement with values goes to the server this way: prepare, execute
// with the values bound (never written into the text), read the answer,
// close. A text value of at least the largest request (4 MiB, or the
// server's max_allowed_packet when that is less) divided by the number of
// values plus one is sent ahead of the execution in pieces with the
// long-data command, so that no request the client sends is larger than
// that (db/packet_size.h).
#ifndef NEWSBRIEF_DB_STATEMENT_H_
#define NEWSBRIEF_DB_STATEMENT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/connection.h"
#include "db/packet_size.h"
#include "db/sql_value.h"

struct st_mysql_stmt;
struct st_mysql_bind;

namespace db {

class Statement {
 public:
  static base::Result<std::unique_ptr<Statement>> Prepare(Connection& connection,
                                                          std::string_view sql);
  // Closes the statement on the server (a request without answer).
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Sends the values and runs the statement. Values must outlive the call.
  base::MaybeError Execute(std::span<const Value> values);

  // Rows changed by a write.
  uint64_t affected_rows() const;

  // For a statement that returns rows, after Execute: the column names, and
  // one row at a time, each column as text (numbers in decimal) or nullopt
  // for NULL. Fetch returns false after the last row.
  const std::vector<std::string>& column_names() const { return names_; }
  base::Result<bool> Fetch(std::vector<std::optional<std::string>>& row);

 private:
  Statement(Connection& connection, st_mysql_stmt* stmt) : connection_(connection), stmt_(stmt) {}
  base::Error LastFailure(std::source_location where = std::source_location::current());
  // The receiving buffer of one result column.
  struct Column {
    std::vector<char> buffer;
    unsigned long length = 0;
    char is_null = 0;    // the client's my_bool
    char truncated = 0;  // the client's my_bool
  };
  static void BindColumn(st_mysql_bind& bind, Column& column);
  base::MaybeError BindResult();
  base::MaybeError BindColumns();
  base::MaybeError SendLongData(unsigned index, std::string_view text, size_t piece_bytes);

  Connection& connection_;
  st_mysql_stmt* stmt_;
  std::vector<std::string> names_;
  std::vector<Column> columns_;
};

}  // namespace db

#endif  // NEWSBRIEF_DB_STATEMENT_H_
