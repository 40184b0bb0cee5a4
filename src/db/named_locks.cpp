/*
 * Takes and releases named locks through prepared statements on a connection the caller supplies.
 * Both lock functions repeat one call per name in a single SELECT, bind the names in the same
 * order and run it through QueryBound(). Locks must be released on the connection that took them.
 */
#include "db/named_locks.h"

#include <charconv>

#include "db/statement.h"

namespace db {
namespace {

// "SELECT F(?…),F(?…),…" with `call` (such as "GET_LOCK(?,0)") n times.
std::string Calls(std::string_view call, size_t n) {
  // With GET_LOCK(?,0) and n = 2 this gives SELECT GET_LOCK(?,0),GET_LOCK(?,0); n = 0 would leave
  // no columns, so callers return early on an empty list.
  std::string sql = "SELECT ";
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) sql += ',';
    sql += call;
  }
  return sql;
}

std::vector<Value> Names(std::span<const std::string> names) {
  std::vector<Value> values;
  values.reserve(names.size());
  for (const std::string& name : names) values.emplace_back(std::string_view(name));
  return values;
}

std::optional<int64_t> Integer(const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
  // The whole cell must be a number: 1x, an empty text or a value beyond 64 bits gives nothing,
  // just as NULL does.
  if (ec != std::errc() || end != cell->data() + cell->size()) return std::nullopt;
  return value;
}

}  // namespace

base::Result<std::vector<std::vector<std::optional<std::string>>>> QueryBound(
    Connection& connection, std::string_view sql, std::span<const Value> values) {
  base::Result<std::unique_ptr<Statement>> statement = Statement::Prepare(connection, sql);
  if (!statement) return statement.error();
  if (base::MaybeError error = (*statement)->Execute(values)) return *error;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::vector<std::optional<std::string>> cells;
  while (true) {
    base::Result<bool> fetched = (*statement)->Fetch(cells);
    if (!fetched) return fetched.error();
    if (!*fetched) return rows;
    rows.push_back(cells);
  }
}

base::Result<std::vector<LockAnswer>> TryLocks(Connection& connection,
                                               std::span<const std::string> names) {
  if (names.empty()) return std::vector<LockAnswer>{};
  const std::vector<Value> values = Names(names);
  auto rows = QueryBound(connection, Calls("GET_LOCK(?,0)", names.size()), values);
  if (!rows) return rows.error();
  // Requires one row with a column per name, so that answer i belongs to names[i].
  if (rows->size() != 1 || rows->front().size() != names.size()) {
    return base::Error{"GET_LOCK answered no row"};
  }
  std::vector<LockAnswer> answers;
  for (const std::optional<std::string>& cell : rows->front()) answers.push_back(Integer(cell));
  return answers;
}

base::MaybeError ReleaseLocks(Connection& connection, std::span<const std::string> names) {
  if (names.empty()) return std::nullopt;
  const std::vector<Value> values = Names(names);
  auto rows = QueryBound(connection, Calls("RELEASE_LOCK(?)", names.size()), values);
  // Only a failed statement is an error; the answers per name are dropped, so a name this
  // connection did not hold goes unreported.
  if (!rows) return rows.error();
  return std::nullopt;
}

}  // namespace db
