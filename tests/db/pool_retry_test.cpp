// How often the pool runs an operation that meets a bad connection (a
// request never written), and with which kind of connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/client_error.h"
#include "db/pool.h"

namespace db {
namespace {

TEST(PoolRetryTest, TriesTwiceWithAPooledOrNewConnectionThenOnceWithANewOne) {
  struct Case {
    int bad_attempts;  // attempts that meet a bad connection before one works
    std::vector<Pool::Reuse> tried;
    base::MaybeError outcome;
  };
  using R = Pool::Reuse;
  const base::Error bad = BadConnection();
  const Case cases[] = {
      {0, {R::kCachedOrNew}, std::nullopt},
      {1, {R::kCachedOrNew, R::kCachedOrNew}, std::nullopt},
      {2, {R::kCachedOrNew, R::kCachedOrNew, R::kAlwaysNew}, std::nullopt},
      {3, {R::kCachedOrNew, R::kCachedOrNew, R::kAlwaysNew}, bad},
      {9, {R::kCachedOrNew, R::kCachedOrNew, R::kAlwaysNew}, bad},
  };
  Pool pool(ConnectionSettings{});  // makes no connection by itself
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad_attempts);
    std::vector<Pool::Reuse> tried;
    base::MaybeError outcome = pool.Retrying([&](Pool::Reuse reuse) -> base::MaybeError {
      tried.push_back(reuse);
      if (static_cast<int>(tried.size()) <= c.bad_attempts) return bad;
      return std::nullopt;
    });
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(outcome.has_value(), c.outcome.has_value());
  }
}

TEST(PoolRetryTest, OtherFailuresAreNotRetried) {
  const base::Error others[] = {
      // The request went out and may have run.
      InvalidConnection(),
      base::Error{"Error 1146 (42S02): no table"},
      // The kind decides, not the wording.
      base::Error{std::string(kBadConnection)},
  };
  for (const base::Error& error : others) {
    Pool pool(ConnectionSettings{});
    int attempts = 0;
    base::MaybeError outcome = pool.Retrying([&](Pool::Reuse) -> base::MaybeError {
      ++attempts;
      return error;
    });
    EXPECT_EQ(attempts, 1) << error.text;
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, error.text);
  }
}

TEST(ClientErrorTest, BrokenConnectionsKeepTheirTextsAndCarryTheirKinds) {
  EXPECT_EQ(BadConnection().text, "driver: bad connection");
  EXPECT_EQ(BadConnection().kind, base::ErrorKind::kNotSent);
  EXPECT_EQ(InvalidConnection().text, "invalid connection");
  EXPECT_EQ(InvalidConnection().kind, base::ErrorKind::kConnectionLost);
  // A rollback failing after the statement: the statement's kind.
  const base::Error joined = Joined(BadConnection(), InvalidConnection());
  EXPECT_EQ(joined.text, "driver: bad connection; invalid connection");
  EXPECT_EQ(joined.kind, base::ErrorKind::kNotSent);
}

}  // namespace
}  // namespace db
