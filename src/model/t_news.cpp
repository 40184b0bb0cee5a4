/*
 * Turns one database result row of named text values into a record. ReadRow walks the row once,
 * FieldForColumn maps each name to a field through a single table, and ReadId parses the one
 * numeric field. A bad number does not stop the walk: the first error is kept and returned after
 * the remaining columns have been stored.
 */
#include "model/t_news.h"

#include <array>
#include <charconv>

namespace model {
namespace {

// The five fields, each known by its column name and by its field name.
enum class Field { kId, kUrl, kBrief, kStatus, kContent };

struct FieldNames {
  std::string_view column;
  std::string_view field;
  Field which;
};

constexpr std::array<FieldNames, 5> kFields = {{
    {"id", "ID", Field::kId},
    {"url", "Url", Field::kUrl},
    {"brief", "Brief", Field::kBrief},
    {"status", "Status", Field::kStatus},
    {"content", "Content", Field::kContent},
}};

// Searches the whole table by column name before trying any field name, so a name that occurred in
// both roles would resolve as a column.
std::optional<Field> FieldForColumn(std::string_view name) {
  for (const auto& f : kFields) {
    if (f.column == name) return f.which;
  }
  for (const auto& f : kFields) {
    if (f.field == name) return f.which;
  }
  return std::nullopt;
}

base::MaybeError ReadId(std::string_view text, int64_t& id) {
  int64_t parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught by
  // the end check. A leading space or plus sign and a value out of range fail too, and `id` is
  // then left untouched.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return base::Error{"converting column \"id\": \"" + std::string(text) +
                       "\" is not a signed 64-bit integer"};
  }
  id = parsed;
  return std::nullopt;
}

}  // namespace

base::MaybeError ReadRow(const std::vector<NamedValue>& row, TNew& record) {
  // Clears what a reused record still held from an earlier row. Within a row, a repeated column
  // overwrites the value before it.
  record = TNew{};
  base::MaybeError error;
  for (const NamedValue& column : row) {
    std::optional<Field> field = FieldForColumn(column.name);
    if (!field) continue;
    std::string_view value = column.value.value_or(std::string_view{});
    switch (*field) {
      case Field::kId:
        // NULL becomes 0 without an error, while an empty text goes to ReadId and is refused.
        if (!column.value) {
          record.ID = 0;
        } else if (auto e = ReadId(value, record.ID); e && !error) {
          error = std::move(e);
        }
        break;
      case Field::kUrl:
        record.Url.assign(value);
        break;
      case Field::kBrief:
        record.Brief.assign(value);
        break;
      case Field::kStatus:
        record.Status.assign(value);
        break;
      case Field::kContent:
        record.Content.assign(value);
        break;
    }
  }
  return error;
}

}  // namespace model
