/*
 * Forwards each call of the store to one process-wide Handle, so callers share its connection pool
 * without passing it around. Open() has to come first: before it, selects and saves answer with an
 * error and the size check with nothing. The pointer is replaced without a lock, so Open() must
 * finish before other threads call in.
 */
#include "db/db.h"

#include <memory>

#include "db/handle.h"

namespace db {
namespace {

// The process-wide handle: made once at start-up, kept even when opening
// fails, never closed.
std::unique_ptr<Handle>& TheHandle() {
  static std::unique_ptr<Handle> handle;
  return handle;
}

base::Error NotOpen() { return base::Error{"the database is not open"}; }

}  // namespace

base::MaybeError Open(const ConnectionSettings& settings) {
  // Stored before it is opened, so after a failed opening later calls reach this handle instead of
  // answering NotOpen().
  TheHandle() = std::make_unique<Handle>(settings);
  return TheHandle()->Open(std::source_location::current());
}

Selected SelectPending(int64_t limit, std::source_location where) {
  if (!TheHandle()) return {{}, NotOpen()};
  return TheHandle()->SelectPending(limit, where);
}

std::optional<PacketOverrun> SaveOverrun(const model::TNew& record, size_t brief_bytes) {
  if (!TheHandle()) return std::nullopt;
  return TheHandle()->SaveOverrun(record, brief_bytes);
}

Selected SelectPendingAfter(int64_t after, int64_t limit, std::source_location where) {
  if (!TheHandle()) return {{}, NotOpen()};
  return TheHandle()->SelectPending(limit, where, after);
}

ClaimedSave SaveClaimed(model::TNew& record, const std::function<bool()>& claim_stands,
                        std::source_location where) {
  if (!TheHandle()) return {SaveError(NotOpen())};
  return TheHandle()->SaveClaimed(record, claim_stands, where);
}

MaybeSaveError Save(model::TNew& record, std::source_location where) {
  if (!TheHandle()) return SaveError(NotOpen());
  return TheHandle()->Save(record, where);
}

}  // namespace db
