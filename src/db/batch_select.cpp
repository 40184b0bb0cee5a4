// The batch select: up to `limit` "Pending" records, lowest id first.
#include <chrono>

#include "db/console_log.h"
#include "db/handle.h"
#include "db/record_row.h"
#include "db/statement.h"

namespace db {
namespace {

constexpr std::string_view kSelectPending =
    "SELECT * FROM `t_news` WHERE status='Pending' ORDER BY id asc LIMIT ?";
// The next records of a queue that several instances share, past those held.
constexpr std::string_view kSelectPendingAfter =
    "SELECT * FROM `t_news` WHERE status='Pending' AND id > ? ORDER BY id asc LIMIT ?";

// Whether `sql` compares the status with the SQL text `status`. The status is
// written into the statement (the log shows it so) rather than bound.
constexpr bool AsksForStatus(std::string_view sql, std::string_view status) {
  constexpr std::string_view kCondition = "WHERE status='";
  const size_t at = sql.find(kCondition);
  if (at == std::string_view::npos) return false;
  const std::string_view quoted = sql.substr(at + kCondition.size());
  return quoted.starts_with(status) && quoted.substr(status.size()).starts_with('\'');
}
static_assert(AsksForStatus(kSelectPending, model::kStatusPending));
static_assert(AsksForStatus(kSelectPendingAfter, model::kStatusPending));

// Reads every row of `statement` into `records`. A row that does not convert
// ends the reading with its error; the rest of the answer is read and dropped.
base::MaybeError ReadRecords(Statement& statement, std::vector<model::TNew>& records) {
  std::vector<std::optional<std::string>> cells;
  base::MaybeError conversion;
  while (true) {
    base::Result<bool> fetched = statement.Fetch(cells);
    if (!fetched) return fetched.error();
    if (!*fetched) return conversion;
    if (conversion) continue;
    model::TNew record;
    conversion = ReadRecord(statement.column_names(), cells, record);
    if (!conversion) records.push_back(std::move(record));
  }
}

}  // namespace

Selected Handle::SelectPending(int64_t limit, std::source_location where,
                               std::optional<int64_t> after) {
  const auto start = std::chrono::steady_clock::now();
  const Value after_values[] = {after.value_or(0), limit};
  const std::span<const Value> values =
      after ? std::span<const Value>(after_values) : std::span<const Value>(after_values + 1, 1);
  const std::string_view sql = after ? kSelectPendingAfter : kSelectPending;
  Selected selected;
  selected.error = pool_.Run([&](Connection& connection) -> base::MaybeError {
    selected.records.clear();
    base::Result<std::unique_ptr<Statement>> statement = Statement::Prepare(connection, sql);
    if (!statement) return statement.error();
    if (base::MaybeError error = (*statement)->Execute(values)) return error;
    return ReadRecords(**statement, selected.records);
  });
  LogStatement({where, std::chrono::steady_clock::now() - start,
                static_cast<int64_t>(selected.records.size()), sql, values},
               selected.error);
  return selected;
}

}  // namespace db
