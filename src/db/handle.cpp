/*
 * Opens the handle in three steps, each run through the pool, stopping at the first failure.
 */
#include "db/handle.h"

#include "db/console_log.h"
#include "db/server_version.h"
#include "db/text_columns.h"

namespace db {

base::MaybeError Handle::Open(std::source_location where) {
  base::Result<std::string> version =
      pool_.Run([](Connection& connection) { return connection.QueryValue("SELECT VERSION()"); });
  if (!version) {
    pool_.Close();
    LogOpeningFailure(where, version.error());
    return version.error();
  }
  version_ = *version;
  // Save reads this to pick its insert form: "10.6.12-MariaDB" gives true and uses RETURNING,
  // while "8.0.36" gives false.
  can_return_ = CanReturnValues(version_);

  base::MaybeError ping = pool_.Run([](Connection& connection) { return connection.Ping(); });
  if (ping) {
    LogOpeningFailure(where, *ping);
    return ping;
  }

  // A connection that cannot carry the stored text would rewrite it.
  base::MaybeError columns = pool_.Run(CheckTextColumns);
  if (columns) LogOpeningFailure(where, *columns);
  return columns;
}

}  // namespace db
