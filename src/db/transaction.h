// A transaction on one pooled connection: "START TRANSACTION", then the
// statements, then "COMMIT" or "ROLLBACK", after which the connection goes
// back to the pool (or is closed when broken).
#ifndef NEWSBRIEF_DB_TRANSACTION_H_
#define NEWSBRIEF_DB_TRANSACTION_H_

#include <memory>

#include "base/error.h"
#include "db/connection.h"
#include "db/pool.h"

namespace db {

class Transaction {
 public:
  // Takes a connection and starts the transaction; a bad connection is
  // retried as the pool does for any operation outside a transaction.
  static base::Result<Transaction> Begin(Pool& pool);

  Transaction(Transaction&&) = default;
  // A transaction left open is rolled back.
  ~Transaction();

  Connection& connection() { return *connection_; }
  base::MaybeError Commit() { return End("COMMIT"); }
  base::MaybeError Rollback() { return End("ROLLBACK"); }

 private:
  Transaction(Pool& pool, std::unique_ptr<Connection> connection)
      : pool_(&pool), connection_(std::move(connection)) {}
  base::MaybeError End(std::string_view statement);

  Pool* pool_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace db

#endif  // NEWSBRIEF_DB_TRANSACTION_H_
