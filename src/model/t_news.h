// The news record: one row of the table t_news.
//
// Other systems create the rows with status "Pending"; this job fills in
// `brief` and moves `status` on to "Activated" or "Deactivated". The record
// holds plain values only. Texts are byte strings: every length the job
// compares is a byte length.
#ifndef NEWSBRIEF_MODEL_T_NEWS_H_
#define NEWSBRIEF_MODEL_T_NEWS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace model {

inline constexpr std::string_view kStatusPending = "Pending";
inline constexpr std::string_view kStatusActivated = "Activated";
inline constexpr std::string_view kStatusDeactivated = "Deactivated";

struct TNew {
  int64_t ID = 0;       // column `id`, the primary key
  std::string Url;      // column `url`
  std::string Brief;    // column `brief`
  std::string Status;   // column `status`
  std::string Content;  // column `content`

  // The record names its table itself: always "t_news".
  std::string_view TableName() const { return "t_news"; }
};

// One column of a result row as the database hands it over: its name and its
// value as text, or no value for SQL NULL.
struct NamedValue {
  std::string_view name;
  std::optional<std::string_view> value;
};

// Reads one result row into a fresh record. Each column is matched by exact,
// case-sensitive name, first against the column names (`id`, `url`, ...),
// then against the field names (`ID`, `Url`, ...). NULL gives the empty value;
// columns that match neither are dropped; fields that no column names stay
// empty. An `id` that is not a decimal signed 64-bit integer is an error; the
// other fields of that row are still filled.
base::MaybeError ReadRow(const std::vector<NamedValue>& row, TNew& record);

}  // namespace model

#endif  // NEWSBRIEF_MODEL_T_NEWS_H_
