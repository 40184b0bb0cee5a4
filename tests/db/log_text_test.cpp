// How the store shows statements in its log, and which server versions can
// return values from a write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/console_log.h"
#include "db/server_version.h"

namespace db {
namespace {

TEST(ShowStatementTest, PutsEachValueInPlaceOfItsQuestionMark) {
  struct Case {
    std::string sql;
    std::vector<Value> values;
    std::string shown;
  };
  const Case cases[] = {
      {"UPDATE t SET a=?,b=? WHERE id = ?",
       {std::string_view("it's"), std::string_view(""), int64_t{-42}},
       "UPDATE t SET a='it''s',b='' WHERE id = -42"},
      // A "?" inside a value is the value's, not one to fill.
      {"SET a=?,b=?", {std::string_view("why?"), std::string_view("x")}, "SET a='why?',b='x'"},
      // Backslashes and line feeds pass as they are.
      {"SET a=?", {std::string_view("a\\b\nc''")}, "SET a='a\\b\nc'''''"},
      // More marks than values: the rest stay.
      {"LIMIT ? OFFSET ?", {int64_t{100}}, "LIMIT 100 OFFSET ?"},
      {"SELECT 1", {}, "SELECT 1"},
      {"LIMIT ?", {int64_t{INT64_MIN}}, "LIMIT -9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowStatement(c.sql, c.values), c.shown) << c.sql;
  }
}

TEST(CanReturnValuesTest, MariaDbFromTenFive) {
  struct Case {
    const char* version;
    bool can_return;
  };
  const Case cases[] = {
      {"10.5", false},  // not MariaDB
      {"10.5-MariaDB", true},
      {"10.5.8-MariaDB", true},
      {"10.6.12-MariaDB", true},
      {"10.11.19-MariaDB-0+deb12u1", true},  // 11 > 5 as numbers, not as text
      {"11.0.2-MariaDB", true},
      {"10.4.32-MariaDB", false},
      {"10.10-MariaDB", true},
      {"9.9.9-MariaDB", false},
      {"10-MariaDB", false},  // no second part: less than 10.5
      {"8.0.36", false},
      {"5.5.5-10.6.12-MariaDB", false},
      {"MariaDB", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanReturnValues(c.version), c.can_return) << c.version;
  }
}

}  // namespace
}  // namespace db
