/*
 * Gives each test case a new database on one server that the whole test program shares, and reads
 * back from that server's general log what the store's user sent. Setting up a case recreates the
 * database, the user and the table and then empties the log, so a case finds only its own requests
 * there. Captured console output goes through Masked() and can then be compared with the entry
 * builders, which already hold the same placeholders.
 */
#include "store_fixture.h"

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

namespace store_test {

testsupport::MariaDbServer* StoreTest::server_ = nullptr;

void StoreTest::SetUpTestSuite() {
  // A connection that the server closed must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // Runs once for each suite built on this fixture. The static pointer is still set after the
  // first, so later suites share its server.
  if (server_) return;
  // The general log in a table lets tests read back what the store sent.
  server_ = new testsupport::MariaDbServer({"--general-log=1", "--log-output=TABLE"});
}

// Leaves the server running, because the next suite finds server_ set and uses it again.
void StoreTest::TearDownTestSuite() {}

void StoreTest::SetUp() {
  // A fatal failure here ends SetUp(), and GoogleTest then skips the test body.
  ASSERT_TRUE(server_->ok()) << server_->error();
  ASSERT_EQ(server_->Execute("DROP DATABASE IF EXISTS rental; CREATE DATABASE rental"), "");
  ASSERT_EQ(server_->CreateUser("app", kPassword), "");
  Sql(kNewsTable);
  // Without this, requests that "app" sent in the previous case would still show up in Sent().
  ForgetSent();
}

void StoreTest::TearDown() {
  // Undo what a case may have changed for the whole server.
  server_->Execute("SET GLOBAL sql_mode=DEFAULT");
}

void StoreTest::Sql(const std::string& sql) {
  // ASSERT_EQ returns from this helper only, so the caller's next line still runs after a failure.
  ASSERT_EQ(server_->Execute("USE rental; " + sql), "") << sql;
}

db::ConnectionSettings StoreTest::Settings() const {
  db::ConnectionSettings settings;
  settings.host = server_->host();
  settings.port = server_->port();
  settings.user = "app";
  settings.password = kPassword;
  settings.database = "rental";
  settings.charset = "utf8mb4";
  return settings;
}

std::unique_ptr<db::Handle> StoreTest::OpenHandle() {
  auto handle = std::make_unique<db::Handle>(Settings());
  base::MaybeError error = handle->Open(std::source_location::current());
  // The message is evaluated only when the expectation fails, so the error is read only when there
  // is one. The handle is returned in both cases.
  EXPECT_FALSE(error) << error->text;
  return handle;
}

std::vector<std::string> StoreTest::Sent() {
  auto read = [] {
    std::vector<std::string> lines;
    // The filter on the user keeps out what the fixture itself runs through server_.
    for (const auto& row : server_->Query(
             "SELECT command_type, CONVERT(argument USING utf8mb4) FROM mysql.general_log"
             " WHERE user_host LIKE 'app[app]%'")) {
      lines.push_back(row[0].value_or("") + " " + row[1].value_or(""));
    }
    return lines;
  };
  // Requests without an answer (closing a statement, quitting) may still be
  // on their way into the log: read until it stays the same for a moment.
  std::vector<std::string> lines = read();
  // Two equal reads 20 ms apart end the loop. At most 50 rounds are made, about one second of
  // sleeping, after which the latest read is returned even if the log is still growing.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> again = read();
    if (again == lines) break;
    lines = std::move(again);
  }
  return lines;
}

void StoreTest::ForgetSent() {
  Sent();  // lets what is still on its way arrive first
  server_->Execute("TRUNCATE TABLE mysql.general_log");
}

Console::Console() {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
}

Console::~Console() { Stop(); }

void Console::Stop() {
  // Fetching the captured text ends the capture, so it may happen only once. The flag makes the
  // destructor's call harmless after out() or err() has already stopped it.
  if (!capturing_) return;
  capturing_ = false;
  out_ = ::testing::internal::GetCapturedStdout();
  err_ = ::testing::internal::GetCapturedStderr();
}

// For example, "2024/01/02 03:04:05 [1.250ms] [rows:3]" becomes "<time> [<ms>] [rows:3]".
std::string Masked(const std::string& text) {
  static const std::regex kTime(R"([0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} )");
  static const std::regex kMilliseconds(R"(\[[0-9]+\.[0-9]{3}ms\])");
  return std::regex_replace(std::regex_replace(text, kTime, "<time> "), kMilliseconds, "[<ms>]");
}

std::string At(std::source_location where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line());
}

std::string FailureEntry(std::source_location where, const std::string& error, int rows,
                         const std::string& statement) {
  // The colour sequences take part in the comparison, so a changed colour fails a test even where
  // the visible text is equal.
  return "\r\n<time> \x1b[31;1m" + At(where) + " \x1b[35;1m" + error +
         "\n\x1b[0m\x1b[33m[<ms>] \x1b[34;1m[rows:" + std::to_string(rows) + "]\x1b[0m " +
         statement + "\n";
}

std::string SlowEntry(std::source_location where, int rows, const std::string& statement) {
  // The "200ms" has no brackets or decimals, so Masked() leaves it alone and it must match
  // literally.
  return "\r\n<time> \x1b[32m" + At(where) +
         " \x1b[33mSLOW SQL >= 200ms\n\x1b[0m\x1b[31;1m[<ms>] \x1b[33m[rows:" +
         std::to_string(rows) + "]\x1b[35m " + statement + "\x1b[0m\n";
}

std::string OpeningFailureEntry(const std::string& location, const std::string& error) {
  return "\r\n<time> \x1b[35m" + location +
         "\n\x1b[0m\x1b[31m[error] \x1b[0mfailed to initialize database, got error " + error + "\n";
}

}  // namespace store_test
