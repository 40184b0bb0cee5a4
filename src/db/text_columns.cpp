/*
 * Compares the connection's character sets with those of the written columns, read in one query
 * from information_schema. CheckTextColumns tests each column twice with Carries, for the client's
 * set and for the results' set, and turns the first mismatch into an error.
 */
#include "db/text_columns.h"

#include <array>
#include <optional>
#include <string>

#include "base/ascii.h"

namespace db {
namespace {

// One row per written column: its name and character set, and the
// connection's character sets for what it sends and what it is sent.
constexpr std::string_view kColumnsQuery =
    "SELECT COLUMN_NAME, CHARACTER_SET_NAME, @@character_set_client, @@character_set_results "
    "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't_news' "
    "AND COLUMN_NAME IN ('url','brief','status','content') ORDER BY ORDINAL_POSITION";

// Character sets whose text may hold characters beyond U+FFFF.
constexpr std::array<std::string_view, 5> kBeyondTheBmp = {"utf8mb4", "utf16", "utf16le", "utf32",
                                                           "gb18030"};

// Lowercases the name and maps the alias, so that "UTF8" and "utf8mb3" compare equal.
std::string Normalized(std::string_view name) {
  std::string lower = base::AsciiLower(name);
  if (lower == "utf8") return "utf8mb3";  // the name that servers report both ways
  return lower;
}

}  // namespace

bool Carries(std::string_view connection_name, std::string_view column_name) {
  const std::string connection = Normalized(connection_name);
  const std::string column = Normalized(column_name);
  if (connection.empty() || connection == "binary" || column.empty() || column == "binary") {
    return true;
  }
  // The order matters: equal sets and ascii columns pass here, before the utf8mb3 rule. With
  // "utf8" over "utf8mb4" none of these holds, and the list below rejects the pair; "utf8" over
  // "latin1" passes there.
  if (connection == column || connection == "utf8mb4" || column == "ascii") return true;
  if (connection == "utf8mb3") {
    for (std::string_view wide : kBeyondTheBmp) {
      if (column == wide) return false;
    }
    return true;
  }
  // Other pairs are refused, for example "latin1" over "utf8mb4".
  return false;
}

base::MaybeError CheckTextColumns(Connection& connection) {
  base::Result<std::vector<Connection::Row>> rows = connection.QueryRows(kColumnsQuery);
  if (!rows) return rows.error();
  for (const Connection::Row& row : *rows) {
    if (row.size() < 4) continue;
    const std::string column = row[1].value_or("");
    // A NULL here becomes an empty name, which Carries accepts, as when the server converts no
    // results.
    for (const std::optional<std::string>& side : {row[2], row[3]}) {
      const std::string ours = side.value_or("");
      if (Carries(ours, column)) continue;
      return base::Error{"the connection's character set " + ours + " cannot hold all text of " +
                         "column `t_news`.`" + row[0].value_or("") + "` (" + column +
                         "), so saves would write back changed text the job never replaced; "
                         "connect with a character set that holds " +
                         column + ", such as utf8mb4"};
    }
  }
  return std::nullopt;
}

}  // namespace db
