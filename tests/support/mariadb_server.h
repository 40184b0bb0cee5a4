// A real MariaDB server for tests, private to one test program.
//
// The constructor creates a fresh data directory under the temp folder
// (mariadb-install-db), picks a free TCP port on 127.0.0.1 and starts
// mariadbd on it with its own Unix socket, pid file and error log; the
// destructor stops the server and removes the directory. Start-up takes one
// to three seconds, most of it the install. The server is tuned for speed, not
// durability: small InnoDB buffer pool and redo log, no binary log, no name
// resolution, log flushed about once a second.
//
// The tests reach the server in two ways:
//   - as the code under test does, over TCP to host() and port(), as a user
//     made with CreateUser() (root has no TCP account);
//   - as root over the Unix socket (Execute, Query), the admin connection the
//     tests use to build tables, look at rows, hold locks and kill sessions.
//
// Kill9() ends the server abruptly; Restart() starts it again on the same
// port and data directory (InnoDB recovers what was committed).
//
// No server outlives its test program: one never destroyed is stopped when
// the program ends, and one whose program dies gets SIGTERM. Any thread may
// start, kill or restart a server.
//
// Typical use, one server per test program:
//   static MariaDbServer* server = new MariaDbServer();  // or a gtest Environment
//   ASSERT_TRUE(server->ok()) << server->error();
//   server->Execute("CREATE DATABASE rental");
//   server->CreateUser("app", "s3cret");
#ifndef NEWSBRIEF_TESTS_SUPPORT_MARIADB_SERVER_H_
#define NEWSBRIEF_TESTS_SUPPORT_MARIADB_SERVER_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct st_mysql;

namespace testsupport {

class MariaDbServer {
 public:
  // Server options beyond the built-in ones, e.g. "--max-allowed-packet=64M"
  // or "--sql-mode=STRICT_TRANS_TABLES".
  explicit MariaDbServer(std::vector<std::string> extra_options = {});
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  // Whether the server is up; error() says why not.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::string host() const { return "127.0.0.1"; }
  uint16_t port() const { return port_; }
  const std::string& socket_path() const { return socket_; }
  const std::string& data_dir() const { return data_dir_; }
  pid_t pid() const { return pid_; }

  // Runs one or more statements (separated by ';') as root over the socket,
  // on a fresh admin connection. Returns the first error's text, "" when all
  // succeeded.
  std::string Execute(const std::string& sql);

  // Runs one statement as root and returns its rows, each column as text or
  // nullopt for NULL. On failure returns no rows and sets *error when given.
  using Row = std::vector<std::optional<std::string>>;
  std::vector<Row> Query(const std::string& sql, std::string* error = nullptr);

  // The first column of the first row, or "" when there is none.
  std::string QueryValue(const std::string& sql);

  // Creates (or replaces) a user that may connect over TCP from any host,
  // with all privileges on every database. `plugin` is the server's
  // authentication plugin for it (mysql_native_password by default).
  std::string CreateUser(const std::string& name, const std::string& password,
                         const std::string& plugin = "mysql_native_password");

  // Stops the server and removes its directory; the destructor does this,
  // and so does the end of the program for a server never destroyed.
  void Shutdown();

  // Ends the server with SIGKILL and waits for it.
  void Kill9();
  // Starts the server again on the same port and data directory; returns
  // false (and sets error()) when it does not come up.
  bool Restart();

 private:
  bool Install();
  bool Launch();
  bool WaitUntilReady();
  // Launch() and WaitUntilReady(); on failure port_taken_ tells whether the
  // server found its port in use.
  bool Start();
  void Stop();

  std::vector<std::string> extra_options_;
  std::string root_dir_;
  std::string data_dir_;
  std::string socket_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool port_taken_ = false;
  std::string error_;
};

// One admin connection (root over the socket) kept open, for what must
// outlast a statement: a transaction holding row locks, LOCK TABLES, a
// session variable.
class MariaDbSession {
 public:
  explicit MariaDbSession(const MariaDbServer& server);
  ~MariaDbSession();
  MariaDbSession(const MariaDbSession&) = delete;
  MariaDbSession& operator=(const MariaDbSession&) = delete;

  bool ok() const { return mysql_ != nullptr; }
  const std::string& error() const { return error_; }
  // Runs one or more statements; returns the first error's text, "" when
  // all succeeded.
  std::string Execute(const std::string& sql);

 private:
  st_mysql* mysql_ = nullptr;
  std::string error_;
};

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_MARIADB_SERVER_H_
