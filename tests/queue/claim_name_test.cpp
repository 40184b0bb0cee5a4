#include "queue/claim_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "db/named_locks.h"

namespace queue {
namespace {

// Within the server's 64 characters for every id, also for names of
// databases and tables at their longest (64 characters each).
TEST(ClaimNameTest, FitsTheServersLimit) {
  const std::string longest(64, 'x');
  for (int64_t id : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max()}) {
    EXPECT_LE(ClaimName(longest, longest, id).size(), db::kMaxLockName) << id;
    EXPECT_TRUE(
        ClaimName("rental", "t_news", id).ends_with(std::string(":").append(std::to_string(id))))
        << id;
  }
  EXPECT_LE(ProbeName(longest, longest).size(), db::kMaxLockName);
}

// The same table gives the same names on every host; another database,
// another table, or the same letters split another way, give other names.
TEST(ClaimNameTest, TellsTablesApart) {
  EXPECT_EQ(ClaimName("rental", "t_news", 7), ClaimName("rental", "t_news", 7));
  const std::set<std::string> names = {
      ClaimName("rental", "t_news", 7),  ClaimName("rental2", "t_news", 7),
      ClaimName("rental", "t_news2", 7), ClaimName("renta", "lt_news", 7),
      ClaimName("rental", "t_news", 70), ProbeName("rental", "t_news")};
  EXPECT_EQ(names.size(), 6u);
}

}  // namespace
}  // namespace queue
