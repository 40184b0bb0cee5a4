// Opening the store, its connections and the pool against a real MariaDB
// server, including a server that closes, kills or loses connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "store_fixture.h"
#include "support/free_port.h"

namespace store_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

model::TNew Record(int64_t id) {
  model::TNew record;
  record.ID = id;
  record.Url = "u";
  record.Brief = "b";
  record.Status = "Activated";
  record.Content = "c";
  return record;
}

bool FullMatch(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// The look at the character sets of the columns a save writes, as sent.
constexpr const char* kColumnsQuery =
    "Query SELECT COLUMN_NAME, CHARACTER_SET_NAME, @@character_set_client, "
    "@@character_set_results FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
    "TABLE_NAME = 't_news' AND COLUMN_NAME IN ('url','brief','status','content') ORDER BY "
    "ORDINAL_POSITION";

constexpr const char* kUpdateOfRecordOne =
    "UPDATE `t_news` SET `url`='u',`brief`='b',`status`='Activated',`content`='c' WHERE `id` = 1";

// Whether this process holds a TCP connection to `port` with keep-alive on
// (and none with it off).
bool KeepAliveToPort(uint16_t port) {
  int found = 0;
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    int on = 0;
    socklen_t size = sizeof on;
    if (::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size) != 0 || !on) return false;
    ++found;
  }
  return found > 0;
}

using OpenTest = StoreTest;

// Every connection reads the server's max_allowed_packet once it is set up.
constexpr const char* kMaxPacketQuery = "Query SELECT @@max_allowed_packet";

TEST_F(OpenTest, ConnectsOverTcpSetsTheCharsetAndReadsTheVersion) {
  // "localhost" too goes over TCP, never the Unix socket.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    ForgetSent();
    db::ConnectionSettings settings = Settings();
    settings.host = host;
    db::Handle handle(settings);
    Console console;
    ASSERT_FALSE(handle.Open(std::source_location::current()));
    console.Stop();
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(console.err(), "");
    EXPECT_THAT(handle.server_version(), HasSubstr("MariaDB"));
    EXPECT_THAT(Sent(), ElementsAre("Query SET NAMES utf8mb4", kMaxPacketQuery,
                                    "Query SELECT VERSION()", kColumnsQuery));
    EXPECT_TRUE(KeepAliveToPort(server().port()));
    // A client on the Unix socket would show as "localhost".
    EXPECT_THAT(Value("SELECT host FROM information_schema.processlist WHERE user='app'"),
                MatchesRegex("127\\.0\\.0\\.1:[0-9]+"));
  }
}

TEST_F(OpenTest, TriesEachListedCharsetUntilOneIsAccepted) {
  struct Case {
    const char* charset;
    std::vector<std::string> sent;
    std::string error;
  };
  const Case cases[] = {
      {"utf8mb4",
       {"Query SET NAMES utf8mb4", kMaxPacketQuery, "Query SELECT VERSION()", kColumnsQuery},
       ""},
      {" nosuch , utf8mb4,latin1",
       {"Query SET NAMES nosuch", "Query SET NAMES utf8mb4", kMaxPacketQuery,
        "Query SELECT VERSION()", kColumnsQuery},
       ""},
      {"nosuch,alsonot",
       {"Query SET NAMES nosuch", "Query SET NAMES alsonot", "Quit "},
       "Error 1115 (42000): Unknown character set: 'alsonot'"},
      // A name is never a way into the statement text.
      {"utf8; DROP TABLE t_news",
       {"Quit "},
       "invalid character set name \"utf8; DROP TABLE t_news\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    ForgetSent();
    db::ConnectionSettings settings = Settings();
    settings.charset = c.charset;
    db::Handle handle(settings);
    Console console;
    base::MaybeError error = handle.Open(std::source_location::current());
    console.Stop();
    EXPECT_EQ(error ? error->text : "", c.error);
    EXPECT_EQ(Sent(), c.sent);
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM information_schema.tables WHERE table_name='t_news'"), "1");
}

// A connection whose character set holds less than a written column would
// hand out its characters as "?", and the saves would store the "?": the
// store refuses to open, naming the first such column, and sends nothing
// more.
TEST_F(OpenTest, RefusesAConnectionThatCannotCarryTheWrittenColumns) {
  struct Case {
    const char* name;
    const char* charset;
    std::string table;   // the columns after id
    std::string column;  // the one named, "" when the store opens
  };
  const std::string utf8mb4 =
      "url VARCHAR(512), brief TEXT, status VARCHAR(16), content LONGTEXT) CHARACTER SET utf8mb4";
  const Case cases[] = {
      {"utf8 over utf8mb4", "utf8", utf8mb4, "url"},
      {"utf8 over one utf8mb4 column", "utf8",
       "url VARCHAR(512), brief TEXT, status VARCHAR(16), content LONGTEXT CHARACTER SET utf8mb4) "
       "CHARACTER SET utf8mb3",
       "content"},
      {"latin1 over utf8mb3", "latin1",
       "url TEXT, brief TEXT, status TEXT, content TEXT) CHARACTER SET utf8mb3", "url"},
      {"utf8 over latin1", "utf8",
       "url TEXT, brief TEXT, status TEXT, content TEXT) CHARACTER SET latin1", ""},
      {"utf8 over utf8mb3 and bytes", "utf8",
       "url TEXT, brief TEXT, status VARCHAR(16) CHARACTER SET ascii, content LONGBLOB) "
       "CHARACTER SET utf8mb3",
       ""},
      {"utf8mb4 over utf8mb4", "utf8mb4", utf8mb4, ""},
      {"the first accepted of a list", "nosuch,utf8", utf8mb4, "url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("DROP TABLE t_news; CREATE TABLE t_news (id BIGINT NOT NULL PRIMARY KEY, " + c.table);
    db::ConnectionSettings settings = Settings();
    settings.charset = c.charset;
    db::Handle handle(settings);
    Console console;
    const auto where = std::source_location::current();
    base::MaybeError error = handle.Open(where);
    console.Stop();
    if (c.column.empty()) {
      EXPECT_FALSE(error) << error->text;
      EXPECT_EQ(console.out(), "");
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_THAT(error->text,
                MatchesRegex("the connection's character set [a-z0-9]+ cannot hold all text of "
                             "column `t_news`.`" +
                             c.column + "` \\([a-z0-9]+\\), .*"));
    EXPECT_EQ(Masked(console.out()), OpeningFailureEntry(At(where), error->text));
  }
}

TEST_F(OpenTest, WrongPasswordGivesTheServersErrorAndNeverShowsThePassword) {
  db::ConnectionSettings settings = Settings();
  settings.password = "Wrong-pa55word-secret";
  db::Handle handle(settings);
  Console console;
  auto where = std::source_location::current();
  base::MaybeError error = handle.Open(where);
  console.Stop();
  ASSERT_TRUE(error);
  const std::string text =
      "Error 1045 (28000): Access denied for user 'app'@'127.0.0.1' (using password: YES)";
  EXPECT_EQ(error->text, text);
  EXPECT_EQ(Masked(console.out()), OpeningFailureEntry(At(where), text));
  for (const std::string& output : {console.out(), console.err(), error->text}) {
    EXPECT_THAT(output, Not(HasSubstr("Wrong-pa55word")));
  }
}

TEST_F(OpenTest, RefusesAuthenticationMethodsOtherThanTheThreeKnown) {
  // ed25519 is a MariaDB method that the store does not accept. (The
  // client's message names the list, not the method.)
  ASSERT_EQ(server().Execute("INSTALL SONAME 'auth_ed25519'"), "");
  ASSERT_EQ(server().CreateUser("edna", "Ed-secret-1", "ed25519"), "");
  db::ConnectionSettings settings = Settings();
  settings.user = "edna";
  settings.password = "Ed-secret-1";
  db::Handle handle(settings);
  Console console;
  base::MaybeError error = handle.Open(std::source_location::current());
  console.Stop();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text,
            "Authentication plugin 'password' couldn't be found in restricted_auth plugin list.");
  EXPECT_THAT(console.out(), Not(HasSubstr("Ed-secret-1")));
}

TEST(OpenWithoutServerTest, LogsTheCauseAtTheLineThatOpens) {
  // A port on which nothing listens, and a name that does not resolve.
  const uint16_t port = testsupport::FreePort();
  ASSERT_NE(port, 0);
  struct Case {
    std::string host;
    std::string text;
  };
  const Case cases[] = {
      {"127.0.0.1", "dial tcp 127.0.0.1:" + std::to_string(port) + ": connect: connection refused"},
      {"nosuch.invalid", "dial tcp: lookup nosuch.invalid: no such host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    db::ConnectionSettings settings;
    settings.host = c.host;
    settings.port = port;
    settings.password = "Nobody-hears-this";
    Console console;
    base::MaybeError error = db::Open(settings);
    console.Stop();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, c.text);
    // The location is the line in the store's own code that opens the handle,
    // relative to the source tree wherever it was built.
    const std::regex kDbLine(R"(\x1b\[35msrc/db/db\.cpp:[0-9]+\n)");
    EXPECT_EQ(std::regex_replace(Masked(console.out()), kDbLine, "\x1b[35m<db.cpp line>\n"),
              OpeningFailureEntry("<db.cpp line>", c.text));
    EXPECT_THAT(console.out() + console.err(), Not(HasSubstr("Nobody-hears-this")));
  }
}

using PoolTest = StoreTest;

// The thread id on the server of the store's one connection.
std::string StoreConnectionId(testsupport::MariaDbServer& server) {
  return server.QueryValue("SELECT id FROM information_schema.processlist WHERE user='app'");
}

void WaitUntilGone(testsupport::MariaDbServer& server, const std::string& id) {
  for (int i = 0; i < 200; ++i) {
    if (server.QueryValue("SELECT COUNT(*) FROM information_schema.processlist WHERE id=" + id) ==
        "0") {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "connection " << id << " still there";
}

TEST_F(PoolTest, ReplacesAnIdleConnectionThatTheServerClosed) {
  // How the server ends the connection decides what the check finds.
  struct Case {
    std::string how;
    std::string reason;
  };
  for (const Case& c : {Case{"KILL", "EOF"}, Case{"wait_timeout", "Connection reset by peer"}}) {
    const std::string& how = c.how;
    SCOPED_TRACE(how);
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,status) VALUES (1,'Pending')");
    std::string wait_timeout = server().QueryValue("SELECT @@GLOBAL.wait_timeout");
    if (how == "wait_timeout") {
      ASSERT_EQ(server().Execute("SET GLOBAL wait_timeout=1"), "");
    }
    auto handle = OpenHandle();
    ASSERT_EQ(server().Execute("SET GLOBAL wait_timeout=" + wait_timeout), "");
    std::string id = StoreConnectionId(server());
    ASSERT_NE(id, "");
    if (how == "KILL") {
      ASSERT_EQ(server().Execute("KILL " + id), "");
    }
    WaitUntilGone(server(), id);
    ForgetSent();
    // The new connection reads the server's max_allowed_packet anew.
    model::TNew big = Record(1);
    big.Content.assign(size_t{5} << 20, 'x');
    const std::string max_packet = server().QueryValue("SELECT @@GLOBAL.max_allowed_packet");
    ASSERT_EQ(server().Execute("SET GLOBAL max_allowed_packet=67108864"), "");
    EXPECT_FALSE(handle->SaveOverrun(big, 0));
    ASSERT_EQ(server().Execute("SET GLOBAL max_allowed_packet=4194304"), "");

    model::TNew record = Record(1);
    Console console;
    base::MaybeError error = handle->Save(record, std::source_location::current());
    console.Stop();
    ASSERT_EQ(server().Execute("SET GLOBAL max_allowed_packet=" + max_packet), "");
    std::optional<db::PacketOverrun> overrun = handle->SaveOverrun(big, 0);
    ASSERT_TRUE(overrun);
    EXPECT_EQ(overrun->limit, 4194304u);
    EXPECT_EQ(overrun->over, big.Content.size() - 4194304u);
    EXPECT_FALSE(error) << error->text;
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(FullMatch(
        Masked(console.err()),
        R"(\[mysql\] <time> pool\.cpp:[0-9]+: closing bad idle connection: )" + c.reason + "\n"))
        << console.err();
    EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=1"), "Activated");
    // A new connection, with its character set statement, carried the save.
    std::vector<std::string> sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "Query SET NAMES utf8mb4");
    EXPECT_EQ(sent[1], kMaxPacketQuery);
    EXPECT_EQ(sent[2], "Query START TRANSACTION");
  }
}

// Runs a save on its own thread while the test holds the row's lock.
class SaveInBackground {
 public:
  SaveInBackground(db::Handle& handle, model::TNew record, std::source_location where)
      : record_(std::move(record)),
        thread_([this, &handle, where] { error_ = handle.Save(record_, where); }) {}
  base::MaybeError Join() {
    thread_.join();
    return error_;
  }

 private:
  model::TNew record_;
  base::MaybeError error_;
  std::thread thread_;
};

// Waits until the store's update waits for a row lock; gives its thread id.
std::string WaitForBlockedUpdate(testsupport::MariaDbServer& server) {
  for (int i = 0; i < 500; ++i) {
    std::string id = server.QueryValue(
        "SELECT id FROM information_schema.processlist WHERE user='app' AND info LIKE 'UPDATE%'");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the update never started";
  return "";
}

TEST_F(PoolTest, SlowSaveAndSlowSelectAreLogged) {
  Sql("INSERT INTO t_news (id,status) VALUES (1,'Pending'),(2,'Pending')");
  auto handle = OpenHandle();
  testsupport::MariaDbSession locker(server());
  ASSERT_TRUE(locker.ok()) << locker.error();

  // The save waits for the row that another transaction holds.
  ASSERT_EQ(locker.Execute("USE rental; BEGIN; SELECT * FROM t_news WHERE id=1 FOR UPDATE"), "");
  Console console;
  auto save_at = std::source_location::current();
  SaveInBackground save(*handle, Record(1), save_at);
  WaitForBlockedUpdate(server());
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_EQ(locker.Execute("COMMIT"), "");
  EXPECT_FALSE(save.Join());

  // The select waits for a table lock.
  ASSERT_EQ(locker.Execute("LOCK TABLES t_news WRITE"), "");
  std::thread unlock([&locker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    locker.Execute("UNLOCK TABLES");
  });
  auto select_at = std::source_location::current();
  db::Selected selected = handle->SelectPending(100, select_at);
  unlock.join();
  console.Stop();

  EXPECT_EQ(selected.records.size(), 1u);
  EXPECT_EQ(Masked(console.out()),
            SlowEntry(save_at, 1, kUpdateOfRecordOne) +
                SlowEntry(select_at, 1,
                          "SELECT * FROM `t_news` WHERE status='Pending' ORDER BY id asc LIMIT "
                          "100"));
  EXPECT_EQ(console.err(), "");
}

TEST_F(PoolTest, FailedSlowStatementIsLoggedOnceAsAFailure) {
  Sql("INSERT INTO t_news (id,status) VALUES (1,'Pending')");
  ASSERT_EQ(server().Execute("SET GLOBAL innodb_lock_wait_timeout=1"), "");
  auto handle = OpenHandle();
  testsupport::MariaDbSession locker(server());
  ASSERT_EQ(locker.Execute("USE rental; BEGIN; SELECT * FROM t_news WHERE id=1 FOR UPDATE"), "");

  Console console;
  auto where = std::source_location::current();
  model::TNew record = Record(1);
  base::MaybeError error = handle->Save(record, where);
  console.Stop();
  locker.Execute("ROLLBACK");
  ASSERT_EQ(server().Execute("SET GLOBAL innodb_lock_wait_timeout=DEFAULT"), "");

  const std::string text =
      "Error 1205 (HY000): Lock wait timeout exceeded; try restarting transaction";
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, text);
  EXPECT_EQ(Masked(console.out()), FailureEntry(where, text, 0, kUpdateOfRecordOne));
  EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=1"), "Pending");
  EXPECT_EQ(Sent().back(), "Query ROLLBACK");
  EXPECT_EQ(console.err(), "");
}

// A page's URL may carry a password: the log shows it as "***", in the entry
// of a failed save and of a slow one alike, while the row gets the URL whole.
TEST_F(PoolTest, PasswordInTheUrlIsHiddenInTheSaveEntries) {
  const std::string url = "http://editor:Pg-Secret-77@news.example/1";
  const std::string shown =
      "UPDATE `t_news` SET `url`='http://editor:***@news.example/1',`brief`='b',"
      "`status`='Activated',`content`='c' WHERE `id` = 1";
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "failed");
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,status) VALUES (1,'Pending')");
    // Failed: under a strict SQL mode the brief does not fit its column.
    Sql(slow ? "ALTER TABLE t_news MODIFY brief TEXT" : "ALTER TABLE t_news MODIFY brief CHAR(0)");
    ASSERT_EQ(server().Execute(slow ? "SET GLOBAL sql_mode=DEFAULT"
                                    : "SET GLOBAL sql_mode='STRICT_TRANS_TABLES'"),
              "");
    auto handle = OpenHandle();
    testsupport::MariaDbSession locker(server());
    ASSERT_TRUE(locker.ok()) << locker.error();
    ASSERT_EQ(locker.Execute("USE rental; BEGIN; SELECT * FROM t_news WHERE id=1 FOR UPDATE"), "");

    model::TNew record = Record(1);
    record.Url = url;
    Console console;
    auto where = std::source_location::current();
    SaveInBackground save(*handle, record, where);
    WaitForBlockedUpdate(server());
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(locker.Execute("COMMIT"), "");
    base::MaybeError error = save.Join();
    console.Stop();

    EXPECT_EQ(console.out().find("Pg-Secret"), std::string::npos) << console.out();
    if (slow) {
      EXPECT_FALSE(error) << error->text;
      EXPECT_EQ(Masked(console.out()), SlowEntry(where, 1, shown));
      EXPECT_EQ(Value("SELECT url FROM rental.t_news WHERE id=1"), url);
    } else {
      const std::string text = "Error 1406 (22001): Data too long for column 'brief' at row 1";
      ASSERT_TRUE(error);
      EXPECT_EQ(Masked(console.out()), FailureEntry(where, text, 0, shown));
    }
  }
}

TEST_F(PoolTest, ConnectionLostInTheMiddleOfASave) {
  // The session killed on the server, or the whole server gone: either way
  // the update's answer never comes, and the rollback meets the broken
  // connection.
  for (const char* how : {"KILL", "kill -9"}) {
    SCOPED_TRACE(how);
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,status) VALUES (1,'Pending')");
    auto handle = OpenHandle();
    testsupport::MariaDbSession locker(server());
    ASSERT_EQ(locker.Execute("USE rental; BEGIN; SELECT * FROM t_news WHERE id=1 FOR UPDATE"), "");

    Console console;
    auto where = std::source_location::current();
    SaveInBackground save(*handle, Record(1), where);
    std::string id = WaitForBlockedUpdate(server());
    if (std::string(how) == "KILL") {
      ASSERT_EQ(server().Execute("KILL " + id), "");
    } else {
      server().Kill9();
    }
    base::MaybeError error = save.Join();
    console.Stop();
    if (server().pid() < 0) {
      ASSERT_TRUE(server().Restart()) << server().error();
    }
    locker.Execute("ROLLBACK");

    ASSERT_TRUE(error);
    const std::string text = "invalid connection; invalid connection";
    EXPECT_EQ(error->text, text);
    EXPECT_EQ(error->kind, base::ErrorKind::kConnectionLost);
    EXPECT_EQ(Masked(console.out()), FailureEntry(where, text, 0, kUpdateOfRecordOne));
    EXPECT_TRUE(FullMatch(
        Masked(console.err()),
        R"(\[mysql\] <time> statement\.cpp:[0-9]+: Lost connection to server during query\n)"))
        << console.err();
    EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=1"), "Pending");

    // The broken connection is gone; the next save gets a new one.
    model::TNew record = Record(1);
    Console again;
    EXPECT_FALSE(handle->Save(record, std::source_location::current()));
    again.Stop();
    EXPECT_EQ(again.err(), "");
    EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=1"), "Activated");
  }
}

}  // namespace
}  // namespace store_test
