// Which connection character sets carry which columns' text.
#include "db/text_columns.h"

#include <gtest/gtest.h>

namespace db {
namespace {

// A pair carries when the connection can represent whatever the column may hold. So utf8mb3
// carries ucs2, which has no characters beyond its range, but not utf16, which has. The rule may
// err towards false: gbk includes the characters of gb2312, yet that pair is expected not to
// carry.
TEST(CarriesTest, AConnectionCarriesWhatItsCharacterSetHolds) {
  struct Case {
    const char* connection;
    const char* column;
    bool carries;
  };
  const Case cases[] = {
      {"utf8mb4", "utf8mb4", true},
      {"utf8mb4", "utf8mb3", true},
      {"utf8mb4", "latin1", true},
      {"utf8mb4", "gbk", true},
      {"utf8mb3", "utf8mb4", false},
      {"utf8", "utf8mb4", false},
      {"utf8mb3", "utf8", true},
      {"utf8", "utf8mb3", true},
      {"utf8mb3", "latin1", true},
      {"utf8mb3", "gbk", true},
      {"utf8mb3", "utf16", false},
      {"utf8mb3", "utf32", false},
      {"utf8mb3", "gb18030", false},
      {"utf8mb3", "ucs2", true},
      {"latin1", "latin1", true},
      {"latin1", "utf8mb4", false},
      {"latin1", "utf8mb3", false},
      {"latin1", "ascii", true},
      {"gbk", "gb2312", false},
      {"LATIN1", "latin1", true},
      {"UTF8MB4", "utf8mb4", true},
      // Bytes pass as they are: binary columns, binary connections, no
      // conversion of results.
      {"utf8mb3", "", true},
      {"utf8mb3", "binary", true},
      {"binary", "utf8mb4", true},
      {"", "utf8mb4", true},
  };
  for (const Case& c : cases) {
    // Both names are printed because all rows share this one expectation. The upper-case rows
    // require names to match regardless of case.
    EXPECT_EQ(Carries(c.connection, c.column), c.carries) << c.connection << " " << c.column;
  }
}

}  // namespace
}  // namespace db
