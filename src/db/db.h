// The news store: the process-wide database handle and the two statements a
// pass uses.
//
// Open() runs once at start-up and keeps the handle for the whole process; it
// is never closed. SelectPending() and Save() go through that handle. Failed
// and slow statements are logged on standard output, attributed to the line
// of the caller (`where`, which defaults to the calling line), with a
// password in a record's `url` shown as "***" (base::RedactUrl).
#ifndef NEWSBRIEF_DB_DB_H_
#define NEWSBRIEF_DB_DB_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "model/t_news.h"

namespace db {

struct ConnectionSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 3306;
  std::string user = "root";
  std::string password;  // a secret: never printed
  std::string database = "rental";
  // May list several, separated by commas, tried in turn. utf8mb4 first, so
  // that characters of four bytes (many emoji) survive; utf8 (three bytes at
  // most) for servers without it.
  std::string charset = "utf8mb4,utf8";
};

// Opens the process-wide handle. On failure logs the opening-failure entry and
// returns the error; the caller then ends the process.
base::MaybeError Open(const ConnectionSettings& settings);

// The records a pass handles: at most `limit` with status "Pending", lowest id
// first. On failure the list is empty (or holds the rows read before it).
struct Selected {
  std::vector<model::TNew> records;
  base::MaybeError error;
  // Records claimed in a shared queue that another instance had saved
  // meanwhile: left alone, and not in `records`.
  size_t left_to_others = 0;
};
Selected SelectPending(int64_t limit, std::source_location where = std::source_location::current());
// The same, past `after`: only records whose id is greater.
Selected SelectPendingAfter(int64_t after, int64_t limit,
                            std::source_location where = std::source_location::current());

// What the server sent with a failure: its error number and SQLSTATE. Both
// are empty (0, "") for a failure of the client itself or of the connection.
struct ServerCause {
  unsigned code = 0;
  std::string sqlstate;
};

// A failed save: the text the "save" line prints, and what the server sent
// when the update or the insert-or-update itself failed (also when a failed
// rollback is joined to its text); empty when the transaction's start or
// commit failed.
struct SaveError : base::Error {
  SaveError(base::Error error, ServerCause why = {})  // NOLINT: implicit by design
      : base::Error(std::move(error)), cause(std::move(why)) {}

  ServerCause cause;
  // In a shared queue: the record is another instance's now (its claim is
  // lost to it, or its row was saved or removed), so it was left alone.
  bool left_to_another = false;
};
using MaybeSaveError = std::optional<SaveError>;

// Whether the save failed on the data itself, so that saving the same values
// again can only fail the same way: SQLSTATE class 22 (data too long, a text
// the column's character set refuses, a value out of range, ...), or error
// 1366 (incorrect value for a column), which MySQL sends as HY000. Decided by
// what the server sent, never by the wording of its message.
bool IsDataError(const SaveError& error);

// How far a save would go over the server's max_allowed_packet.
struct PacketOverrun {
  uint64_t over = 0;   // bytes beyond the limit
  uint64_t limit = 0;  // the server's max_allowed_packet
};

// Whether saving `record` with a brief of `brief_bytes` bytes (and any of
// the three statuses) would need more than the server's max_allowed_packet
// (as the last connection opened read it) in any one request or value; such
// a save could only fail, on every run. Nothing when it fits, or before the
// database is open.
std::optional<PacketOverrun> SaveOverrun(const model::TNew& record, size_t brief_bytes);

// Writes url, brief, status and content back to the row with the record's id,
// in a transaction of its own. Returns the error, none on success.
MaybeSaveError Save(model::TNew& record,
                    std::source_location where = std::source_location::current());

// A save for a queue that several instances share: the update alone, never
// followed by the insert-or-update. Once the update holds the row's lock,
// `claim_stands` is asked whether the record's claim still stands; the
// update is committed only when it does, and rolled back when it does not
// or when no row has the id.
struct ClaimedSave {
  MaybeSaveError error;
  bool matched = false;  // a row had the id
  bool claim_stood = false;
};
ClaimedSave SaveClaimed(model::TNew& record, const std::function<bool()>& claim_stands,
                        std::source_location where = std::source_location::current());

}  // namespace db

#endif  // NEWSBRIEF_DB_DB_H_
