/*
 * Lends connections out and keeps returned ones for reuse, newest first; the mutex is not held
 * while a connection is opened or checked.
 */
#include "db/pool.h"

#include "db/diagnostics.h"

namespace db {

base::Result<std::unique_ptr<Connection>> Pool::Take(Reuse reuse) {
  std::unique_ptr<Connection> connection;
  if (reuse == Reuse::kCachedOrNew) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      connection = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!connection) {
    base::Result<std::unique_ptr<Connection>> opened = Connection::Open(settings_);
    if (opened) max_allowed_packet_ = (*opened)->max_allowed_packet();
    return opened;
  }
  if (std::optional<std::string> problem = connection->IdleProblem()) {
    WriteDiagnostic("closing bad idle connection: " + *problem);
    // The caller gets an error, not a replacement; the bad connection is destroyed on return.
    return BadConnection();
  }
  return connection;
}

void Pool::Give(std::unique_ptr<Connection> connection) {
  if (!connection || connection->broken()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (idle_.size() < kMaxIdle) idle_.push_back(std::move(connection));
}

void Pool::Close() {
  // Declared before the lock and so destroyed after its release: the connections close without
  // holding up Take() or Give().
  std::vector<std::unique_ptr<Connection>> closing;
  std::lock_guard<std::mutex> lock(mutex_);
  closing.swap(idle_);
}

}  // namespace db
