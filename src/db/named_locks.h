// MySQL/MariaDB named locks (GET_LOCK, RELEASE_LOCK) on one connection. A lock belongs to the
// connection that took it and goes with it: closed, broken or killed, the connection leaves no lock
// behind. One connection may hold many (MariaDB 10.0.2 and MySQL 5.7 on). Names are bound values,
// never statement text; the server allows 64 characters.
#ifndef NEWSBRIEF_DB_NAMED_LOCKS_H_
#define NEWSBRIEF_DB_NAMED_LOCKS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/connection.h"
#include "db/sql_value.h"

namespace db {

inline constexpr size_t kMaxLockName = 64;

// What GET_LOCK answered for one name: 1 taken, 0 held elsewhere, nothing
// for NULL (an error on the server, or a server without named locks).
using LockAnswer = std::optional<int64_t>;

// Tries every name without waiting, in one statement
// ("SELECT GET_LOCK(?,0),GET_LOCK(?,0),..."), left to right.
base::Result<std::vector<LockAnswer>> TryLocks(Connection& connection,
                                               std::span<const std::string> names);
// Releases the names this connection holds, in one statement.
base::MaybeError ReleaseLocks(Connection& connection, std::span<const std::string> names);
// The rows of a statement with values, each column as text (NULL as
// nothing), run on the caller's connection, outside the pool and unlogged.
base::Result<std::vector<std::vector<std::optional<std::string>>>> QueryBound(
    Connection& connection, std::string_view sql, std::span<const Value> values);

}  // namespace db

#endif  // NEWSBRIEF_DB_NAMED_LOCKS_H_
