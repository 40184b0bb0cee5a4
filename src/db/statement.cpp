#include "db/statement.h"

#include <mysql.h>

namespace db {
namespace {

constexpr size_t kFirstColumnBuffer = 256;

// The client sends a bound text whose buffer is null as NULL; an empty text
// must stay an empty text.
char empty_text[1] = {0};

}  // namespace

// Every column is read as text: numbers arrive in decimal.
void Statement::BindColumn(MYSQL_BIND& bind, Column& column) {
  bind.buffer_type = MYSQL_TYPE_STRING;
  bind.buffer = column.buffer.data();
  bind.buffer_length = column.buffer.size();
  bind.length = &column.length;
  bind.is_null = &column.is_null;
  bind.error = &column.truncated;
}

base::Result<std::unique_ptr<Statement>> Statement::Prepare(Connection& connection,
                                                            std::string_view sql) {
  if (connection.broken()) return Connection::Broken();
  MYSQL_STMT* stmt = mysql_stmt_init(connection.raw());
  if (!stmt) return connection.LastFailure();
  // Takes ownership before preparing, so that a failed prepare still closes the handle, after
  // LastFailure has read the error from it.
  std::unique_ptr<Statement> statement(new Statement(connection, stmt));
  if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) return statement->LastFailure();
  return statement;
}

Statement::~Statement() { mysql_stmt_close(stmt_); }

base::Error Statement::LastFailure(std::source_location where) {
  // A failure met while the rows are read (a lock wait that timed out) may be
  // left on the connection alone.
  if (mysql_stmt_errno(stmt_) == 0) return connection_.LastFailure(where);
  return connection_.Failure(mysql_stmt_errno(stmt_), mysql_stmt_sqlstate(stmt_),
                             mysql_stmt_error(stmt_), where);
}

base::MaybeError Statement::Execute(std::span<const Value> values) {
  if (connection_.broken()) return Connection::Broken();
  const size_t request_bound = RequestBound(connection_.max_allowed_packet());
  const size_t long_data_from = LongDataFrom(request_bound, values.size());
  std::vector<MYSQL_BIND> binds(values.size());
  std::vector<unsigned long> lengths(values.size());
  std::vector<long long> integers(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    MYSQL_BIND& bind = binds[i];
    if (const auto* text = std::get_if<std::string_view>(&values[i])) {
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = text->empty() ? empty_text : const_cast<char*>(text->data());
      bind.buffer_length = text->size();
      lengths[i] = text->size();
      bind.length = &lengths[i];
    } else {
      integers[i] = std::get<int64_t>(values[i]);
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &integers[i];
      bind.is_unsigned = 0;
    }
  }
  if (!binds.empty() && mysql_stmt_bind_param(stmt_, binds.data()) != 0) return LastFailure();
  for (size_t i = 0; i < values.size(); ++i) {
    const auto* text = std::get_if<std::string_view>(&values[i]);
    if (text && text->size() >= long_data_from) {
      if (base::MaybeError error =
              SendLongData(static_cast<unsigned>(i), *text, LongDataPiece(request_bound))) {
        return error;
      }
    }
  }
  if (mysql_stmt_execute(stmt_) != 0) return LastFailure();
  if (mysql_stmt_field_count(stmt_) > 0) return BindResult();
  return std::nullopt;
}

base::MaybeError Statement::SendLongData(unsigned index, std::string_view text,
                                         size_t piece_bytes) {
  while (!text.empty()) {
    std::string_view piece = text.substr(0, piece_bytes);
    if (mysql_stmt_send_long_data(stmt_, index, piece.data(), piece.size()) != 0) {
      return LastFailure();
    }
    text.remove_prefix(piece.size());
  }
  return std::nullopt;
}

uint64_t Statement::affected_rows() const { return mysql_stmt_affected_rows(stmt_); }

base::MaybeError Statement::BindResult() {
  MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt_);
  if (!metadata) return LastFailure();
  unsigned count = mysql_num_fields(metadata);
  MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
  // The names are copied because the field array is freed together with the metadata.
  names_.clear();
  for (unsigned i = 0; i < count; ++i) names_.emplace_back(fields[i].name, fields[i].name_length);
  mysql_free_result(metadata);
  columns_.assign(count, Column{std::vector<char>(kFirstColumnBuffer)});
  return BindColumns();
}

base::MaybeError Statement::BindColumns() {
  std::vector<MYSQL_BIND> binds(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) BindColumn(binds[i], columns_[i]);
  if (!binds.empty() && mysql_stmt_bind_result(stmt_, binds.data()) != 0) return LastFailure();
  return std::nullopt;
}

base::Result<bool> Statement::Fetch(std::vector<std::optional<std::string>>& row) {
  if (connection_.broken()) return Connection::Broken();
  int rc = mysql_stmt_fetch(stmt_);
  if (rc == MYSQL_NO_DATA) return false;
  // A truncated row is reported with another code and passes on; the length check below finds the
  // columns concerned.
  if (rc == 1) return LastFailure();
  row.assign(columns_.size(), std::nullopt);
  bool grown = false;
  for (unsigned i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    if (column.is_null) continue;
    // A 300-byte value does not fit the initial 256 bytes, so the buffer grows to 300 and the
    // column is fetched again from offset 0.
    if (column.length > column.buffer.size()) {
      // Longer than the buffer: grow it and read the whole value again.
      column.buffer.resize(column.length);
      MYSQL_BIND bind{};
      BindColumn(bind, column);
      if (mysql_stmt_fetch_column(stmt_, &bind, i, 0) != 0) return LastFailure();
      grown = true;
    }
    row[i].emplace(column.buffer.data(), column.length);
  }
  // Later rows go into the grown buffers.
  if (grown) {
    // Resizing can move a buffer and leave the old binding pointing at freed memory, so the
    // columns are bound again before the next fetch.
    if (base::MaybeError error = BindColumns()) return *error;
  }
  return true;
}

}  // namespace db
