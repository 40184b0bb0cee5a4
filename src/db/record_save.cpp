// The save of one record: the update in a transaction of its own, and, when
// it changed no row, the insert-or-update in another.
#include <algorithm>
#include <chrono>

#include "base/redact.h"

#include "db/client_error.h"
#include "db/console_log.h"
#include "db/handle.h"
#include "db/packet_size.h"
#include "db/record_row.h"
#include "db/statement.h"
#include "db/transaction.h"

namespace db {
namespace {

constexpr std::string_view kUpdate =
    "UPDATE `t_news` SET `url`=?,`brief`=?,`status`=?,`content`=? WHERE `id` = ?";
constexpr std::string_view kInsertOrUpdate =
    "INSERT INTO `t_news` (`url`,`brief`,`status`,`content`,`id`) VALUES (?,?,?,?,?) "
    "ON DUPLICATE KEY UPDATE "
    "`url`=VALUES(`url`),`brief`=VALUES(`brief`),`status`=VALUES(`status`),"
    "`content`=VALUES(`content`)";
// The returning form, for servers whose writes can return values.
const std::string& InsertOrUpdateReturning() {
  static const std::string kText = std::string(kInsertOrUpdate) + " RETURNING `id`";
  return kText;
}

// Runs the statement and gives its row count: the rows it changed, or, when
// `returned_id` is given, the rows it returned, whose `id` lands there.
base::Result<int64_t> Run(Connection& connection, std::string_view sql,
                          std::span<const Value> values, int64_t* returned_id) {
  base::Result<std::unique_ptr<Statement>> prepared = Statement::Prepare(connection, sql);
  if (!prepared) return prepared.error();
  Statement& statement = **prepared;
  if (base::MaybeError error = statement.Execute(values)) return *error;
  if (!returned_id) return static_cast<int64_t>(statement.affected_rows());

  int64_t rows = 0;
  std::vector<std::optional<std::string>> cells;
  while (true) {
    base::Result<bool> fetched = statement.Fetch(cells);
    if (!fetched) return fetched.error();
    if (!*fetched) return rows;
    ++rows;
    model::TNew returned;
    if (base::MaybeError error = ReadRecord(statement.column_names(), cells, returned)) {
      return *error;
    }
    *returned_id = returned.ID;
  }
}

// Whether the row with `id` exists, seen from inside the transaction that
// has just updated it: asked only when the update changed nothing (the rows
// reported are the changed ones, not the matched ones).
base::Result<bool> RowExists(Connection& connection, int64_t id) {
  const Value values[] = {id};
  base::Result<std::unique_ptr<Statement>> statement =
      Statement::Prepare(connection, "SELECT `id` FROM `t_news` WHERE `id` = ?");
  if (!statement) return statement.error();
  if (base::MaybeError error = (*statement)->Execute(values)) return *error;
  std::vector<std::optional<std::string>> cells;
  base::Result<bool> fetched = (*statement)->Fetch(cells);
  if (!fetched) return fetched.error();
  bool exists = *fetched;
  while (fetched && *fetched) fetched = (*statement)->Fetch(cells);
  return exists;
}

}  // namespace

Handle::WriteOutcome Handle::WriteInTransaction(std::string_view sql, std::span<const Value> values,
                                                std::span<const Value> shown,
                                                std::source_location where, int64_t* returned_id,
                                                const BeforeCommit& before_commit) {
  const auto start = std::chrono::steady_clock::now();
  base::Result<Transaction> transaction = Transaction::Begin(pool_);
  // A transaction that cannot start is returned at once, unlogged.
  if (!transaction) return {transaction.error(), {}, 0};

  WriteOutcome outcome;
  transaction->connection().ForgetCause();
  base::Result<int64_t> ran = Run(transaction->connection(), sql, values, returned_id);
  if (!ran) {
    outcome.error = ran.error();
    outcome.cause = transaction->connection().last_cause();  // before the rollback's
    if (base::MaybeError rollback = transaction->Rollback()) {
      outcome.error = Joined(*outcome.error, *rollback);
    }
  } else if (before_commit && !before_commit(transaction->connection(), *ran)) {
    outcome.rows = *ran;
    outcome.held_back = true;
    outcome.error = transaction->Rollback();
  } else {
    outcome.rows = *ran;
    outcome.error = transaction->Commit();
  }
  LogStatement({where, std::chrono::steady_clock::now() - start, outcome.rows, sql, shown},
               outcome.error);
  return outcome;
}

std::optional<PacketOverrun> Handle::SaveOverrun(const model::TNew& record,
                                                 size_t brief_bytes) const {
  const uint64_t limit = pool_.max_allowed_packet();
  if (limit == 0) return std::nullopt;
  const size_t status =
      std::max({record.Status.size(), model::kStatusPending.size(), model::kStatusActivated.size(),
                model::kStatusDeactivated.size()});
  const size_t texts[] = {record.Url.size(), brief_bytes, status, record.Content.size()};
  // Both statements of a save carry the same values; the longer text is
  // counted for either.
  const size_t sql = std::max(kUpdate.size(), InsertOrUpdateReturning().size());
  const uint64_t needed = PacketNeeded(sql, texts, 1, RequestBound(limit));
  if (needed <= limit) return std::nullopt;
  return PacketOverrun{needed - limit, limit};
}

MaybeSaveError Handle::Save(model::TNew& record, std::source_location where) {
  // A record read with id 0 is saved like any other: its row is updated, so
  // that it leaves "Pending" instead of being copied on every run.
  const Value values[] = {std::string_view(record.Url), std::string_view(record.Brief),
                          std::string_view(record.Status), std::string_view(record.Content),
                          record.ID};
  // The log shows the values with a password in the page's URL hidden.
  const std::string shown_url = base::RedactUrl(record.Url);
  const Value shown[] = {std::string_view(shown_url), values[1], values[2], values[3], values[4]};
  WriteOutcome update = WriteInTransaction(kUpdate, values, shown, where, nullptr);
  if (update.error) return SaveError(*update.error, update.cause);
  if (update.rows > 0) return std::nullopt;

  // No row changed: the row is gone, or already holds these values.
  int64_t returned_id = record.ID;
  WriteOutcome upsert =
      can_return_
          ? WriteInTransaction(InsertOrUpdateReturning(), values, shown, where, &returned_id)
          : WriteInTransaction(kInsertOrUpdate, values, shown, where, nullptr);
  if (upsert.error) return SaveError(*upsert.error, upsert.cause);
  record.ID = returned_id;
  return std::nullopt;
}

ClaimedSave Handle::SaveClaimed(model::TNew& record, const std::function<bool()>& claim_stands,
                                std::source_location where) {
  const Value values[] = {std::string_view(record.Url), std::string_view(record.Brief),
                          std::string_view(record.Status), std::string_view(record.Content),
                          record.ID};
  const std::string shown_url = base::RedactUrl(record.Url);
  const Value shown[] = {std::string_view(shown_url), values[1], values[2], values[3], values[4]};
  ClaimedSave saved;
  WriteOutcome update = WriteInTransaction(
      kUpdate, values, shown, where, nullptr, [&](Connection& connection, int64_t changed) {
        // A failed look counts as a row: the write is then
        // rolled back as for a lost claim.
        base::Result<bool> exists =
            changed > 0 ? base::Result<bool>(true) : RowExists(connection, record.ID);
        saved.matched = !exists || *exists;
        saved.claim_stood = exists && saved.matched && claim_stands();
        return saved.claim_stood;
      });
  if (update.error) saved.error = SaveError(*update.error, update.cause);
  return saved;
}

}  // namespace db
