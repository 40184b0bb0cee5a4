// The pool of connections behind the database handle.
//
// At most two idle connections are kept; one returned beyond that, or
// returned broken, is closed. No limit is set on open connections or on
// their lifetime. A connection taken up again is first checked, without
// waiting, for a close or unasked data from the server; a bad one is written
// to the diagnostics ("closing bad idle connection: " and the reason),
// closed, and reported as "driver: bad connection".
//
// Each connection opened (at start-up or after a connection was lost) reads
// the server's max_allowed_packet anew; the pool keeps the last value read.
//
// Retrying() runs an operation again while it meets a bad connection (a
// request that was never written, so never ran): twice with a pooled or new
// connection, then once with a new one. Statements inside an open
// transaction are never run through it.
#ifndef NEWSBRIEF_DB_POOL_H_
#define NEWSBRIEF_DB_POOL_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/error.h"
#include "db/client_error.h"
#include "db/connection.h"
#include "db/db.h"

namespace db {

class Pool {
 public:
  enum class Reuse { kCachedOrNew, kAlwaysNew };

  explicit Pool(ConnectionSettings settings) : settings_(std::move(settings)) {}

  base::Result<std::unique_ptr<Connection>> Take(Reuse reuse);
  void Give(std::unique_ptr<Connection> connection);
  // Closes the idle connections.
  void Close();

  // The max_allowed_packet the last connection opened read; 0 before any.
  uint64_t max_allowed_packet() const { return max_allowed_packet_.load(); }

  // Runs op(connection) on a pooled or new connection, retried as below;
  // the connection goes back to the pool afterwards.
  template <typename Op>
  auto Run(Op op) {
    using Outcome = decltype(op(std::declval<Connection&>()));
    return Retrying([&](Reuse reuse) -> Outcome {
      base::Result<std::unique_ptr<Connection>> taken = Take(reuse);
      if (!taken) return Outcome(taken.error());
      Outcome outcome = op(**taken);
      Give(std::move(*taken));
      return outcome;
    });
  }

  // Calls attempt(reuse), which takes its own connection with Take(reuse),
  // up to three times while it fails with a bad connection.
  template <typename Attempt>
  auto Retrying(Attempt attempt) {
    for (int i = 0;; ++i) {
      Reuse reuse = i < kCachedAttempts ? Reuse::kCachedOrNew : Reuse::kAlwaysNew;
      auto outcome = attempt(reuse);
      if (i == kCachedAttempts || !IsBadConnection(outcome)) return outcome;
    }
  }

 private:
  static constexpr size_t kMaxIdle = 2;
  static constexpr int kCachedAttempts = 2;

  const ConnectionSettings settings_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::atomic<uint64_t> max_allowed_packet_{0};
};

}  // namespace db

#endif  // NEWSBRIEF_DB_POOL_H_
