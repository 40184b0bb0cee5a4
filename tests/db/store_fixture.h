// What the store's tests share: one MariaDB server per test program, a fresh
// database "rental" with a fresh `t_news` per case, a user "app" with a
// password, captured console output with its time fields masked, and the
// server's record of what the store sent.
#ifndef NEWSBRIEF_TESTS_DB_STORE_FIXTURE_H_
#define NEWSBRIEF_TESTS_DB_STORE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/handle.h"
#include "support/mariadb_server.h"

namespace store_test {

inline constexpr const char* kPassword = "Pa55-word-never-shown";

// id, url, brief, status, content; the table of a typical installation.
inline constexpr const char* kNewsTable =
    "CREATE TABLE t_news (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, url VARCHAR(512),"
    " brief TEXT, status VARCHAR(16), content LONGTEXT) CHARACTER SET utf8mb4";

class StoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static testsupport::MariaDbServer& server() { return *server_; }
  // Runs SQL as root in the database "rental"; fails the test on error.
  static void Sql(const std::string& sql);
  static std::string Value(const std::string& sql) { return server_->QueryValue(sql); }

  db::ConnectionSettings Settings() const;
  // A handle opened with Settings(); fails the test when opening fails.
  std::unique_ptr<db::Handle> OpenHandle();

  // What the user "app" sent, as "<command> <argument>" lines in order
  // (e.g. "Prepare UPDATE ...", "Query COMMIT").
  std::vector<std::string> Sent();
  void ForgetSent();

 private:
  static testsupport::MariaDbServer* server_;
};

// Captures standard output and standard error at the file-descriptor level.
class Console {
 public:
  Console();
  ~Console();
  // Ends the capture (once) and gives what was written.
  void Stop();
  const std::string& out() {
    Stop();
    return out_;
  }
  const std::string& err() {
    Stop();
    return err_;
  }

 private:
  bool capturing_ = true;
  std::string out_, err_;
};

// The text with each "YYYY/MM/DD HH:MM:SS " replaced by "<time> " and each
// "[N.NNNms]" by "[<ms>]"; other digits are left alone.
std::string Masked(const std::string& text);

// The location field for `where`: path and line.
std::string At(std::source_location where);

// Log entries as they must appear once Masked(): a failed statement, a slow
// one, a failed opening.
std::string FailureEntry(std::source_location where, const std::string& error, int rows,
                         const std::string& statement);
std::string SlowEntry(std::source_location where, int rows, const std::string& statement);
std::string OpeningFailureEntry(const std::string& location, const std::string& error);

}  // namespace store_test

#endif  // NEWSBRIEF_TESTS_DB_STORE_FIXTURE_H_
