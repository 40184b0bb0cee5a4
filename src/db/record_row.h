// A result row of a statement read into a news record, by column name.
#ifndef NEWSBRIEF_DB_RECORD_ROW_H_
#define NEWSBRIEF_DB_RECORD_ROW_H_

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/t_news.h"

namespace db {

// `cells` as Statement::Fetch gives them, named by `names`.
base::MaybeError ReadRecord(const std::vector<std::string>& names,
                            const std::vector<std::optional<std::string>>& cells,
                            model::TNew& record);

}  // namespace db

#endif  // NEWSBRIEF_DB_RECORD_ROW_H_
