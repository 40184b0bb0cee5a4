// One row of the settings table read; kept apart from the table, so that
// newsbrief-text, which reads one row, links none of what the others need.
#include <charconv>
#include <string>

#include "base/redact.h"
#include "config/setting_table.h"

namespace {

// A whole number in plain decimal digits within `range`.
std::optional<uint64_t> WholeNumber(const std::string& value, const SettingRange& range) {
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if ((n < range.low || n > range.high) && !(range.zero_too && n == 0)) return std::nullopt;
  return n;
}

std::string NotInRange(const SettingRow& row) {
  return std::string("not ") + (row.range.zero_too ? "0 or " : "") + row.number + " from " +
         std::to_string(row.range.low) + " to " + std::to_string(row.range.high);
}

}  // namespace

base::MaybeError ReadSetting(const SettingRow& row, const EnvironmentLookup& lookup,
                             Settings& settings) {
  if (row.read_group != nullptr) return row.read_group(lookup, settings);
  std::optional<std::string> value = Lookup(lookup, row.name);
  if (!value && row.default_value == nullptr) return std::nullopt;
  if (!value) value = row.default_value;

  std::optional<std::string> why;
  if (row.store_number != nullptr) {
    if (std::optional<uint64_t> n = WholeNumber(*value, row.range)) {
      row.store_number(settings, *n);
    } else {
      why = NotInRange(row);
    }
  } else {
    why = row.store_text(settings, *value);
  }
  if (!why) return std::nullopt;
  switch (row.shown) {
    case SettingShown::kValue:
      return Unusable(row.name, *value, *why);
    case SettingShown::kRedactedUrl:
      return Unusable(row.name, base::RedactUrl(*value, /*authority_first=*/true), *why);
    case SettingShown::kNothing:
      break;
  }
  return base::Error{std::string(row.name) + " " + *why};
}
