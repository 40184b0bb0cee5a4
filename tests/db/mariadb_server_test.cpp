// The test server itself: it starts, takes SQL, survives a kill -9 with its
// committed rows and comes back on the same port.
#include "support/mariadb_server.h"

#include "support/free_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::MariaDbServer;

TEST(MariaDbServerTest, KeepsCommittedRowsAcrossKillAndRestart) {
  MariaDbServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  uint16_t port = server.port();
  EXPECT_EQ(server.Execute("CREATE DATABASE t; CREATE TABLE t.a (v INT) ENGINE=InnoDB;"
                           "INSERT INTO t.a VALUES (7)"),
            "");
  EXPECT_NE(server.Execute("SELECT * FROM no_such_db.a"), "");

  server.Kill9();
  EXPECT_NE(server.Execute("SELECT 1"), "");
  ASSERT_TRUE(server.Restart()) << server.error();
  EXPECT_EQ(server.port(), port);
  EXPECT_EQ(server.QueryValue("SELECT v FROM t.a"), "7");
  EXPECT_EQ(server.CreateUser("app", "pw"), "");
  EXPECT_EQ(server.QueryValue("SELECT plugin FROM mysql.user WHERE user='app'"),
            "mysql_native_password");
}

TEST(MariaDbServerTest, RestartFromAHelperThreadOutlivesTheThread) {
  MariaDbServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  std::thread helper([&server] {
    server.Kill9();
    server.Restart();
  });
  helper.join();
  ASSERT_TRUE(server.ok()) << server.error();
  // A server tied to the helper thread would be shutting down by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(server.Execute("SELECT 1"), "");
}

TEST(MariaDbServerTest, RestartWaitsForItsPortWhileSomethingElseHoldsIt) {
  MariaDbServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Kill9();
  // What a client socket given the port as its local end would do.
  int holder = testsupport::BoundLoopbackSocket(server.port());
  ASSERT_GE(holder, 0);
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ::close(holder);
  });
  bool restarted = server.Restart();
  release.join();
  ASSERT_TRUE(restarted) << server.error();
  EXPECT_EQ(server.Execute("SELECT 1"), "");
}

}  // namespace
