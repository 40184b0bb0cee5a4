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
      // Backslashes pass as they are; a line feed, as any control, is escaped.
      {"SET a=?", {std::string_view("a\\b\nc''")}, "SET a='a\\b\\x0ac'''''"},
      // More marks than values: the rest stay.
      {"LIMIT ? OFFSET ?", {int64_t{100}}, "LIMIT 100 OFFSET ?"},
      {"SELECT 1", {}, "SELECT 1"},
      {"LIMIT ?", {int64_t{INT64_MIN}}, "LIMIT -9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowStatement(c.sql, c.values), c.shown) << c.sql;
  }
}

// What a page may hold never reaches the terminal raw: controls and bytes
// that are not UTF-8 are escaped; well-formed text, four-byte characters
// included, passes as it is.
TEST(ShowStatementTest, EscapesControlsAndBytesThatAreNotUtf8) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1b[2J\x1b]0;title\x07red", R"('\x1b[2J\x1b]0;title\x07red')"},
      {std::string("nul\0tab\tcr\rdel\x7f", 15), R"('nul\x00tab\x09cr\x0ddel\x7f')"},
      // C1 controls (CSI) are escaped; the no-break space beside them is not.
      {"\xc2\x9b"
       "31m, \xc2\xa0",
       R"('\xc2\x9b31m, )"
       "\xc2\xa0'"},
      {"\xe4\xb8\xad \xf0\x9f\x98\x80", "'\xe4\xb8\xad \xf0\x9f\x98\x80'"},
      {"gbk \xd6\xd0", R"('gbk \xd6\xd0')"},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80",
       R"('overlong \xc0\xaf, surrogate \xed\xa0\x80')"},
      {"cut \xe4\xb8", R"('cut \xe4\xb8')"},
      {"beyond \xf4\x90\x80\x80", R"('beyond \xf4\x90\x80\x80')"},
  };
  for (const Case& c : cases) {
    const Value values[] = {std::string_view(c.value)};
    EXPECT_EQ(ShowStatement("SET a=?", values), "SET a=" + c.shown) << c.value;
  }
}

TEST(ShowStatementTest, CutsLongValuesAtACharacterBoundaryAndGivesTheirLength) {
  const std::string han = "\xe4\xb8\xad";  // three bytes
  // The start shown and, for a value cut, its length.
  struct Case {
    std::string value;
    std::string start;
    size_t cut_from = 0;
  };
  const Case cases[] = {
      {std::string(1024, 'x'), std::string(1024, 'x')},
      {std::string(60'000'000, 'x'), std::string(1024, 'x'), 60'000'000},
      // 1023 bytes, then a character that would end past 1024: left out.
      {std::string(1023, 'x') + han + "yy", std::string(1023, 'x'), 1028},
      // Quotes are doubled in the part shown; the cut counts the value's bytes.
      {std::string(1025, '\''), std::string(2048, '\''), 1025},
  };
  for (const Case& c : cases) {
    std::string shown = "SET a='";
    shown.append(c.start);
    if (c.cut_from) shown.append("\xe2\x80\xa6");  // "…"
    shown.append("'");
    if (c.cut_from) shown.append(" (" + std::to_string(c.cut_from) + " bytes)");
    shown.append(" WHERE id = 7");
    const Value values[] = {std::string_view(c.value), int64_t{7}};
    EXPECT_EQ(ShowStatement("SET a=? WHERE id = ?", values), shown) << c.value.size();
  }
}

TEST(ShowTextTest, EscapesButNeverCuts) {
  EXPECT_EQ(ShowText("Error 1062 (23000): Duplicate entry 'a\x1b[31m' for key 'url'"),
            R"(Error 1062 (23000): Duplicate entry 'a\x1b[31m' for key 'url')");
  EXPECT_EQ(ShowText(std::string(3000, 'e')), std::string(3000, 'e'));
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
