// The save of a record in a queue that several instances share: the update
// alone, guarded by the record's claim.
#include "base/redact.h"
#include "db/handle.h"

namespace db {
namespace {

// The claim's name is made of the row's own `id`, so the server tests it on
// the row it has locked, not once ahead as a constant: an instance that takes
// the claim over after this test reads the row only once this transaction
// has ended (it reads under a shared lock).
constexpr std::string_view kClaimedUpdate =
    "UPDATE `t_news` SET `url`=?,`brief`=?,`status`=?,`content`=? WHERE `id` = ? "
    "AND IS_USED_LOCK(CONCAT(?,`id`)) = ?";

}  // namespace

ClaimedSave Handle::SaveClaimed(model::TNew& record, std::string_view claim_stem, int64_t holder,
                                std::source_location where) {
  const Value values[] = {std::string_view(record.Url),
                          std::string_view(record.Brief),
                          std::string_view(record.Status),
                          std::string_view(record.Content),
                          record.ID,
                          claim_stem,
                          holder};
  const std::string shown_url = base::RedactUrl(record.Url);
  const Value shown[] = {std::string_view(shown_url),
                         values[1],
                         values[2],
                         values[3],
                         values[4],
                         values[5],
                         values[6]};
  WriteOutcome update = WriteInTransaction(kClaimedUpdate, values, shown, where, nullptr);
  if (update.error) return {SaveError(*update.error, update.cause), 0};
  return {std::nullopt, update.rows};
}

}  // namespace db
