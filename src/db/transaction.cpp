/*
 * Ties a transaction to one connection taken from the pool. Begin returns a failed start as an
 * error, which Retrying repeats if it is a bad connection.
 */
#include "db/transaction.h"

namespace db {

base::Result<Transaction> Transaction::Begin(Pool& pool) {
  return pool.Retrying([&pool](Pool::Reuse reuse) -> base::Result<Transaction> {
    base::Result<std::unique_ptr<Connection>> taken = pool.Take(reuse);
    if (!taken) return taken.error();
    if (base::MaybeError error = (*taken)->Execute("START TRANSACTION")) {
      pool.Give(std::move(*taken));
      return *error;
    }
    return Transaction(pool, std::move(*taken));
  });
}

Transaction::~Transaction() {
  if (connection_) End("ROLLBACK");
}

base::MaybeError Transaction::End(std::string_view statement) {
  base::MaybeError error = connection_->Execute(statement);
  // Moving the connection out leaves connection_ null, so the destructor sends no second ROLLBACK;
  // Commit or Rollback may therefore run only once.
  pool_->Give(std::move(connection_));
  return error;
}

}  // namespace db
