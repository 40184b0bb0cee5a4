// The database handle: the pool, the server's version and the two
// statements of a pass. The program holds one for the whole process (db.h);
// tests make their own.
#ifndef NEWSBRIEF_DB_HANDLE_H_
#define NEWSBRIEF_DB_HANDLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/db.h"
#include "db/pool.h"
#include "db/sql_value.h"
#include "model/t_news.h"

namespace db {

class Handle {
 public:
  explicit Handle(ConnectionSettings settings) : pool_(std::move(settings)) {}

  // Reads the server's version with "SELECT VERSION()" (making the first
  // connection), pings the server and checks that the connection carries the
  // text of `t_news`'s columns (CheckTextColumns). On failure writes the
  // opening-failure entry, attributed to `where`, and returns the error.
  base::MaybeError Open(std::source_location where);

  // With `after`: only records whose id is greater.
  Selected SelectPending(int64_t limit, std::source_location where,
                         std::optional<int64_t> after = std::nullopt);
  MaybeSaveError Save(model::TNew& record, std::source_location where);
  std::optional<PacketOverrun> SaveOverrun(const model::TNew& record, size_t brief_bytes) const;
  ClaimedSave SaveClaimed(model::TNew& record, const std::function<bool()>& claim_stands,
                          std::source_location where);

  const std::string& server_version() const { return version_; }

 private:
  struct WriteOutcome {
    base::MaybeError error;
    ServerCause cause;  // of the statement's failure, when that was the error
    int64_t rows = 0;
    bool held_back = false;
  };
  // Asked with the rows the statement changed; false rolls the write back.
  using BeforeCommit = std::function<bool(Connection& connection, int64_t changed)>;
  // One write in a transaction of its own, logged with `shown` in place of
  // `values`. When `returned_id` is given, the statement returns rows and
  // their `id` lands there. When `before_commit` is given and answers false
  // after the statement ran, the write is rolled back (held_back).
  WriteOutcome WriteInTransaction(std::string_view sql, std::span<const Value> values,
                                  std::span<const Value> shown, std::source_location where,
                                  int64_t* returned_id,
                                  const BeforeCommit& before_commit = nullptr);

  Pool pool_;
  std::string version_;
  bool can_return_ = false;
};

}  // namespace db

#endif  // NEWSBRIEF_DB_HANDLE_H_
