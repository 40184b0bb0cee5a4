/*
 * Runs private mariadbd processes for tests and talks to them through the MariaDB client library.
 * Construction makes a temp directory, installs a data directory in it and starts the server,
 * moving to a fresh port when the chosen one is taken. Children are forked by one long-lived
 * thread but waited for by the calling thread, and pid_ goes back to -1 once the server is reaped.
 * Start-up failures are left as text in error_. SQL runs as root over the Unix socket, on a new
 * connection per call or on the one a session object holds.
 */
#include "support/mariadb_server.h"

#include "support/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr int kPortAttempts = 5;
constexpr auto kStopLimit = std::chrono::seconds(15);

// Options shared by the install and the server, so that the files the install
// makes fit the server that opens them.
const std::vector<std::string> kInnodbOptions = {
    "--innodb-buffer-pool-size=16M",
    "--innodb-log-file-size=4M",
    "--innodb-data-file-path=ibdata1:4M:autoextend",
};

// Starts `argv` with standard output and error appended to `log_path`. The
// child gets SIGTERM when the thread that forked it ends (PR_SET_PDEATHSIG).
pid_t ForkExec(const std::vector<std::string>& argv, const std::string& log_path) {
  // execve needs a null-terminated array of char pointers. It is built before the fork because
  // allocating memory in the child would not be async-signal-safe. The pointers borrow the strings
  // of argv.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Close-on-exec drops these two descriptors at exec, while the copies made by dup2 stay open as
  // the child's standard streams.
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const pid_t parent = ::getpid();
  // If either file can't be opened, nothing is forked and the caller gets -1, the same as for a
  // failed fork.
  pid_t pid = (null_fd < 0 || log_fd < 0) ? -1 : ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the death signal would never come. A changed
    // parent pid reveals that case.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    ::execve(args[0], args.data(), environ);
    ::_exit(127);
  }
  if (null_fd >= 0) ::close(null_fd);
  if (log_fd >= 0) ::close(log_fd);
  return pid;
}

// Every child is forked by one thread that lives as long as the program, so
// that a server dies with the program (even one that crashes) but not with
// whichever test thread happened to start or restart it.
class Spawner {
 public:
  static Spawner& Get() {
    static Spawner* spawner = new Spawner();  // never destroyed: its thread runs to the end
    return *spawner;
  }

  // The request lives on this stack frame and the queue holds only a pointer to it. That works
  // because the call doesn't return before done is set.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_path) {
    Request request{&argv, &log_path};
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(&request);
    // One condition variable serves the worker and the waiting callers. Waking just one thread
    // could pick a caller whose request isn't done and leave the worker asleep.
    wake_.notify_all();
    wake_.wait(lock, [&request] { return request.done; });
    return request.pid;
  }

 private:
  struct Request {
    const std::vector<std::string>* argv;
    const std::string* log_path;
    pid_t pid = -1;
    // A separate flag is needed because a pid of -1 is also the result of a failed fork.
    bool done = false;
  };

  Spawner() {
    std::thread([this] { Serve(); }).detach();
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return !queue_.empty(); });
      Request* request = queue_.front();
      queue_.pop_front();
      // The mutex stays held during the fork, so requests are served one at a time in queue order.
      request->pid = ForkExec(*request->argv, *request->log_path);
      request->done = true;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request*> queue_;
};

pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_path) {
  return Spawner::Get().Spawn(argv, log_path);
}

// Every server still running, stopped when the program ends even if its
// owner never destroyed it (a test fixture's static server, say).
struct LiveServers {
  std::mutex mutex;
  std::set<MariaDbServer*> servers;
  // The set is swapped out under the lock and the servers are stopped without it, since each stop
  // may take up to kStopLimit or longer.
  ~LiveServers() {
    std::set<MariaDbServer*> left;
    {
      std::lock_guard<std::mutex> lock(mutex);
      left.swap(servers);
    }
    for (MariaDbServer* server : left) server->Shutdown();
  }
};
LiveServers& Live() {
  // A static server's constructor calls this before it completes, so the registry is destroyed
  // after that server, whose destructor can still remove itself here.
  static LiveServers live;
  return live;
}

// Waits for `pid` up to `limit`; true when it ended. *status gets its status.
bool WaitFor(pid_t pid, std::chrono::milliseconds limit, int* status) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    pid_t r = ::waitpid(pid, status, WNOHANG);
    // waitpid gives 0 while the child runs. An error such as ECHILD counts as ended, because there
    // is nothing left to wait for.
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  constexpr size_t kKeep = 2000;
  // Keeps the end of the log, where the cause of a failure usually stands: from 5000 bytes, the
  // last 2000, starting at offset 3000 and perhaps in mid-line.
  return text.size() > kKeep ? text.substr(text.size() - kKeep) : text;
}

struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

// An admin connection as root over the Unix socket.
MysqlPtr ConnectAdmin(const std::string& socket, std::string* error) {
  MysqlPtr mysql(mysql_init(nullptr));
  unsigned protocol = MYSQL_PROTOCOL_SOCKET;
  mysql_options(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // The multi-statement flag is what lets one SQL text hold several statements; CreateUser depends
  // on it.
  if (!mysql_real_connect(mysql.get(), nullptr, "root", nullptr, nullptr, 0, socket.c_str(),
                          CLIENT_MULTI_STATEMENTS)) {
    // The text is copied now because the handle that owns it is closed on return.
    if (error) *error = mysql_error(mysql.get());
    return nullptr;
  }
  return mysql;
}

}  // namespace

MariaDbServer::MariaDbServer(std::vector<std::string> extra_options)
    : extra_options_(std::move(extra_options)) {
  {
    LiveServers& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.servers.insert(this);
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "newsbrief-mariadb-XXXXXX").string();
  // mkdtemp writes the real name over the X's in pattern. root_dir_ is set only after it succeeds,
  // so Shutdown never removes a directory that wasn't made here.
  if (!::mkdtemp(pattern.data())) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  root_dir_ = pattern;
  data_dir_ = root_dir_ + "/data";
  socket_ = root_dir_ + "/mariadb.sock";
  port_ = testsupport::FreePort();
  if (port_ == 0) {
    error_ = "no free TCP port";
    return;
  }
  if (!Install()) return;
  // Another test's server may take the port between the probe and the bind;
  // a fresh port then.
  for (int attempt = 0; !Start() && attempt < kPortAttempts && port_taken_; ++attempt) {
    // Start() is evaluated before the attempt count, so up to six starts run with five port
    // changes between them. A failure for another reason ends the loop at once.
    port_ = testsupport::FreePort();
  }
}

MariaDbServer::~MariaDbServer() {
  {
    LiveServers& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.servers.erase(this);
  }
  Shutdown();
}

// May run twice, at program end and in the destructor: Stop() does nothing without a pid, and the
// cleared root_dir_ skips the removal. The process must end before its files go.
void MariaDbServer::Shutdown() {
  Stop();
  if (!root_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_dir_, ignored);
    root_dir_.clear();
  }
}

bool MariaDbServer::Install() {
  // A private temp folder: servers of test programs that run side by side
  // would otherwise collide on their temporary table files in /tmp.
  std::error_code ignored;
  std::filesystem::create_directories(root_dir_ + "/tmp", ignored);
  // Socket authentication identifies root by the operating-system user of the connecting process,
  // which is why ConnectAdmin passes no password.
  std::vector<std::string> argv = {"/usr/bin/mariadb-install-db",
                                   "--no-defaults",
                                   "--user=root",
                                   "--datadir=" + data_dir_,
                                   "--tmpdir=" + root_dir_ + "/tmp",
                                   "--auth-root-authentication-method=socket",
                                   "--skip-test-db",
                                   "--skip-name-resolve"};
  argv.insert(argv.end(), kInnodbOptions.begin(), kInnodbOptions.end());
  std::string log = root_dir_ + "/install.log";
  pid_t pid = Spawn(argv, log);
  int status = 0;
  // The status is examined only after WaitFor says the child ended. A timeout, death by signal or
  // a non-zero exit code all count as a failed install.
  if (pid < 0 || !WaitFor(pid, kStartLimit, &status) || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    error_ = "mariadb-install-db failed:\n" + Tail(log);
    return false;
  }
  return true;
}

// True means only that the fork worked. If the exec fails, the child exits with 127 and
// WaitUntilReady notices.
bool MariaDbServer::Launch() {
  std::vector<std::string> argv = {"/usr/sbin/mariadbd",
                                   "--no-defaults",
                                   "--user=root",
                                   "--datadir=" + data_dir_,
                                   "--tmpdir=" + root_dir_ + "/tmp",
                                   "--port=" + std::to_string(port_),
                                   "--bind-address=127.0.0.1",
                                   "--socket=" + socket_,
                                   "--pid-file=" + root_dir_ + "/mariadb.pid",
                                   "--log-error=" + root_dir_ + "/error.log",
                                   "--skip-name-resolve",
                                   "--skip-log-bin",
                                   "--innodb-flush-log-at-trx-commit=2",
                                   "--innodb-doublewrite=0"};
  argv.insert(argv.end(), kInnodbOptions.begin(), kInnodbOptions.end());
  // Added last because the server takes the last value of a repeated option, so a caller's
  // "--innodb-buffer-pool-size=64M" beats the 16M above.
  argv.insert(argv.end(), extra_options_.begin(), extra_options_.end());
  pid_ = Spawn(argv, root_dir_ + "/server.out");
  if (pid_ < 0) {
    error_ = "could not start mariadbd";
    return false;
  }
  return true;
}

bool MariaDbServer::WaitUntilReady() {
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Reports an early death at once instead of using up the whole limit. The child is reaped by
    // this call, so pid_ is reset to keep Stop() from signalling a pid that may be reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "mariadbd ended at start-up:\n" + Tail(root_dir_ + "/error.log");
      return false;
    }
    // Ready means that an admin login works; the connection is closed again right away.
    if (ConnectAdmin(socket_, &last)) {
      // Drops the message of an earlier attempt that found its port taken; otherwise ok() would
      // stay false.
      error_.clear();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // pid_ is kept here, as the process may still be running and Stop() has to end it.
  error_ = "mariadbd did not become ready (" + last + "):\n" + Tail(root_dir_ + "/error.log");
  return false;
}

void MariaDbServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // SIGTERM allows an orderly shutdown. Past the limit the server is killed, and the second
  // waitpid blocks until it is reaped.
  if (!WaitFor(pid_, kStopLimit, &status)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

void MariaDbServer::Kill9() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // With pid_ reset, the Stop() inside a later Restart() does nothing; the data directory stays
  // for recovery.
  pid_ = -1;
}

bool MariaDbServer::Start() {
  std::error_code ignored;
  // The error log grows across starts. Remembering its size limits the search below to this
  // start's messages, so an old "Address already in use" isn't taken for a new one.
  auto log_size = std::filesystem::file_size(root_dir_ + "/error.log", ignored);
  // On the first start there is no log yet, and file_size then returns the largest value rather
  // than 0.
  if (ignored) log_size = 0;
  port_taken_ = false;
  if (Launch() && WaitUntilReady()) return true;
  std::ifstream log(root_dir_ + "/error.log");
  log.seekg(static_cast<std::streamoff>(log_size));
  std::string fresh((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  port_taken_ = fresh.find("Address already in use") != std::string::npos;
  return false;
}

bool MariaDbServer::Restart() {
  Stop();
  error_.clear();
  // The same port is the point of a restart: wait for whoever holds it.
  for (int attempt = 0; !Start(); ++attempt) {
    // Gives up at the sixth failed start, after five pauses of half a second, or at once when the
    // port isn't the cause.
    if (!port_taken_ || attempt == kPortAttempts) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return true;
}

// Runs `sql` (one or more statements) and drains every result, so that each
// statement runs and reports its error.
static std::string RunAll(MYSQL* mysql, const std::string& sql) {
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) return mysql_error(mysql);
  while (true) {
    // A statement without rows gives a null result. Each result set must be taken and freed before
    // the next one can be read.
    if (MYSQL_RES* res = mysql_store_result(mysql)) mysql_free_result(res);
    // 0 means another result follows, -1 that there are no more, and a positive value that the
    // next statement failed. The statements after a failed one don't run.
    int next = mysql_next_result(mysql);
    if (next > 0) return mysql_error(mysql);
    if (next < 0) return "";
  }
}

std::string MariaDbServer::Execute(const std::string& sql) {
  std::string error;
  // The connection closes on return, so session variables, locks and open transactions don't carry
  // over to the next call; MariaDbSession is for those.
  MysqlPtr mysql = ConnectAdmin(socket_, &error);
  if (!mysql) return "connect: " + error;
  return RunAll(mysql.get(), sql);
}

std::vector<MariaDbServer::Row> MariaDbServer::Query(const std::string& sql, std::string* error) {
  std::string failure;
  std::vector<Row> rows;
  MysqlPtr mysql = ConnectAdmin(socket_, &failure);
  if (mysql && mysql_real_query(mysql.get(), sql.data(), sql.size()) == 0) {
    // Null for a statement that yields no result set, such as an UPDATE: no rows are returned and
    // the error stays empty.
    if (MYSQL_RES* res = mysql_store_result(mysql.get())) {
      unsigned columns = mysql_num_fields(res);
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        // The lengths are needed because a value may contain zero bytes.
        unsigned long* lengths = mysql_fetch_lengths(res);
        Row out;
        for (unsigned i = 0; i < columns; ++i) {
          // A null pointer marks SQL NULL, which stays distinct from an empty string.
          if (row[i]) {
            out.emplace_back(std::string(row[i], lengths[i]));
          } else {
            out.emplace_back(std::nullopt);
          }
        }
        rows.push_back(std::move(out));
      }
      mysql_free_result(res);
    }
  } else if (mysql) {
    failure = mysql_error(mysql.get());
  }
  // Also overwritten on success, with "", so a caller can reuse the same string.
  if (error) *error = failure;
  return rows;
}

std::string MariaDbServer::QueryValue(const std::string& sql) {
  std::vector<Row> rows = Query(sql);
  // A failed query, no rows, a NULL and an empty string all come back as ""; use Query() to tell
  // them apart.
  if (rows.empty() || rows[0].empty() || !rows[0][0]) return "";
  return *rows[0][0];
}

std::string MariaDbServer::CreateUser(const std::string& name, const std::string& password,
                                      const std::string& plugin) {
  // Test-only names and passwords: plain literals without quotes.
  std::string account = "'" + name + "'@'%'";
  // Any other plugin is named explicitly: "ed25519" with password "pw" gives IDENTIFIED VIA
  // ed25519 USING PASSWORD('pw').
  std::string auth = plugin == "mysql_native_password"
                         ? "IDENTIFIED BY '" + password + "'"
                         : "IDENTIFIED VIA " + plugin + " USING PASSWORD('" + password + "')";
  return Execute("CREATE OR REPLACE USER " + account + " " + auth + "; GRANT ALL ON *.* TO " +
                 account);
}

MariaDbSession::MariaDbSession(const MariaDbServer& server) {
  // Ownership passes to the raw pointer, which the destructor closes. After a failed login it is
  // null and error_ holds the reason.
  mysql_ = ConnectAdmin(server.socket_path(), &error_).release();
}

MariaDbSession::~MariaDbSession() {
  // Closing the connection makes the server roll back an open transaction and release its locks.
  if (mysql_) mysql_close(mysql_);
}

std::string MariaDbSession::Execute(const std::string& sql) {
  if (!mysql_) return "not connected: " + error_;
  return RunAll(mysql_, sql);
}

}  // namespace testsupport
