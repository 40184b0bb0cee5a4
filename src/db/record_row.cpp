/*
 * Pairs each cell with the name at the same position, stopping at the shorter list, and lets
 * model::ReadRow fill the record from the pairs.
 */
#include "db/record_row.h"

namespace db {

base::MaybeError ReadRecord(const std::vector<std::string>& names,
                            const std::vector<std::optional<std::string>>& cells,
                            model::TNew& record) {
  std::vector<model::NamedValue> row;
  row.reserve(cells.size());
  for (size_t i = 0; i < cells.size() && i < names.size(); ++i) {
    row.push_back({names[i], cells[i]});
  }
  return model::ReadRow(row, record);
}

}  // namespace db
