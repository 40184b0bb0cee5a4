// A stop (SIGTERM from systemctl stop or a shutdown, SIGINT from Ctrl-C)
// loses no finished work: what is finished is printed and saved in record
// order, what is in flight is left "Pending" and untouched, and the status
// says which signal it was. A second signal ends the job at once.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The processes whose parent is `pid`.
std::set<pid_t> ChildrenOf(pid_t pid) {
  std::set<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t candidate = static_cast<pid_t>(std::atoi(entry->d_name));
    if (candidate <= 0) continue;
    std::ifstream status("/proc/" + std::to_string(candidate) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == pid) {
        children.insert(candidate);
      }
    }
  }
  closedir(proc);
  return children;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

std::string FinishLine(int64_t id, const std::string& tag) {
  return "finish " + std::to_string(id) + " brief of " + std::to_string(LongText(tag).size()) +
         " bytes Activated\n";
}

// Sends `signal` once `ready` holds, a second one `then` after it if given,
// and notes the job's children at the first.
struct Stopper {
  int signal;
  std::function<bool(const std::string& out)> ready;
  std::optional<std::chrono::milliseconds> then = {};
  std::optional<Clock::time_point> sent = {};
  std::set<pid_t> children = {};
  bool second_sent = false;

  void operator()(pid_t pid, const std::string& out, const std::string&) {
    if (!sent && ready(out)) {
      children = ChildrenOf(pid);
      kill(pid, signal);
      sent = Clock::now();
    } else if (sent && then && !second_sent && Clock::now() >= *sent + *then) {
      kill(pid, signal);
      second_sent = true;
    }
  }
};

std::string Summary(const std::string& err) {
  const size_t at = err.rfind("newsbrief: ");
  return at == std::string::npos ? "" : err.substr(at);
}

// The head record's page stalls; the records behind it are finished and
// held at eight at once, or not yet begun at one at a time.
TEST_F(JobTest, AStopSavesTheFinishedRecordsAndLeavesTheRest) {
  struct Case {
    int concurrency;
    int signal;
  };
  for (const Case& c : {Case{8, SIGTERM}, Case{8, SIGINT}, Case{1, SIGTERM}, Case{1, SIGINT}}) {
    SCOPED_TRACE(std::to_string(c.concurrency) + " " + std::to_string(c.signal));
    SetUp();
    const int64_t stalled = c.concurrency == 1 ? 2 : 1;
    for (int64_t id = 1; id <= 9; ++id) {
      Insert(id, id == stalled ? SiteUrl("/stall") : SiteUrl("/long/" + Tag("p", id)), "Pending",
             "");
    }
    // Eight at once: all eight others were asked and answered. One at a
    // time: the first is done, and the second stalls.
    const size_t finished = c.concurrency == 1 ? 1 : 8;
    auto done = [&](int64_t id) { return id != stalled && (c.concurrency == 8 || id == 1); };
    Clock::time_point asked{};
    Stopper stop{c.signal, [&](const std::string& out) {
                   if (c.concurrency == 1) return out.find("finish 1 ") != std::string::npos;
                   if (chat_requests_.load() < 8) return false;
                   if (asked == Clock::time_point{}) asked = Clock::now();
                   return Clock::now() - asked > std::chrono::milliseconds(500);
                 }};
    testsupport::ProcessResult run =
        RunWatching({{"NEWSBRIEF_CONCURRENCY", std::to_string(c.concurrency)}}, std::ref(stop),
                    std::chrono::seconds(100));
    ASSERT_TRUE(stop.sent);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 128 + c.signal) << run.err;
    EXPECT_LT(Clock::now() - *stop.sent, std::chrono::seconds(20));

    std::string expected;
    for (int64_t id = 1; id <= 9; ++id) {
      if (done(id)) expected += FinishLine(id, Tag("p", id));
    }
    EXPECT_EQ(WithoutSlowEntries(run.out), expected);
    const std::string reason = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
    EXPECT_TRUE(std::regex_match(
        Summary(run.err), std::regex("newsbrief: 9 records: " + std::to_string(finished) +
                                     " activated, 0 deactivated, 0 left pending, 0 not saved, " +
                                     std::to_string(9 - finished) + " not finished \\(stopped by " +
                                     reason + "\\), [0-9]+\\.[0-9] s\n")))
        << run.err;
    for (const Row& row : Rows()) {
      EXPECT_EQ(row.status, done(row.id) ? "Activated" : "Pending") << row.id;
      if (!done(row.id)) {
        EXPECT_TRUE(row.brief_is_null) << row.id;
        EXPECT_EQ(row.content, "") << row.id;
      }
    }
    EXPECT_EQ(static_cast<size_t>(chat_requests_.load()), finished);
    for (pid_t child : stop.children) EXPECT_TRUE(Gone(child)) << child;
  }
}

// A second signal while the stop waits on a save (a row lock another client
// holds) ends the job at once; what was saved before it stays saved.
TEST_F(JobTest, ASecondSignalEndsTheJobAtOnce) {
  Insert(1, SiteUrl("/stall"), "Pending", "");
  for (int64_t id = 2; id <= 9; ++id) Insert(id, SiteUrl("/long/" + Tag("p", id)), "Pending", "");
  testsupport::MariaDbSession editor(*db_);
  ASSERT_TRUE(editor.ok()) << editor.error();
  ASSERT_EQ(editor.Execute("BEGIN; SELECT * FROM rental.t_news WHERE id = 5 FOR UPDATE"), "");
  Clock::time_point asked{};
  Stopper stop{SIGTERM,
               [&](const std::string&) {
                 if (chat_requests_.load() < 8) return false;
                 if (asked == Clock::time_point{}) asked = Clock::now();
                 return Clock::now() - asked > std::chrono::milliseconds(500);
               },
               std::chrono::milliseconds(1500)};
  testsupport::ProcessResult run =
      RunWatching({{"NEWSBRIEF_CONCURRENCY", "8"}}, std::ref(stop), std::chrono::seconds(100));
  EXPECT_TRUE(stop.second_sent);
  EXPECT_TRUE(run.signal == SIGTERM || run.exit_status == 128 + SIGTERM)
      << run.signal << " " << run.exit_status;
  // Long before the lock wait's own end (50 s).
  EXPECT_LT(Clock::now() - *stop.sent, std::chrono::seconds(15));
  EXPECT_EQ(editor.Execute("ROLLBACK"), "");
  for (const Row& row : Rows()) {
    EXPECT_EQ(row.status, row.id >= 2 && row.id <= 4 ? "Activated" : "Pending") << row.id;
  }
  for (pid_t child : stop.children) EXPECT_TRUE(Gone(child)) << child;
}

// Replies in the job's sockets when the stop comes are finished work: eight
// records at once, all eight answers written while the job is held
// (SIGSTOP), then SIGTERM and SIGCONT, so that the job sees the stop and
// the replies together.
TEST_F(JobTest, RepliesThatCameWithTheStopAreSaved) {
  for (int64_t id = 1; id <= 8; ++id) Insert(id, "", "Pending", LongText(Tag("r", id)));
  std::atomic<bool> release{false};
  answer_ = [&release](const std::string& article) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ChatReply("brief of " + std::to_string(article.size()) + " bytes");
  };
  bool stopped = false;
  auto watch = [&](pid_t pid, const std::string&, const std::string&) {
    if (stopped || chat_requests_.load() < 8) return;
    kill(pid, SIGSTOP);
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the replies go out
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    stopped = true;
  };
  testsupport::ProcessResult run =
      RunWatching({{"NEWSBRIEF_CONCURRENCY", "8"}}, watch, std::chrono::seconds(60));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(run.exit_status, 128 + SIGTERM) << run.err;
  std::string expected;
  for (int64_t id = 1; id <= 8; ++id) expected += FinishLine(id, Tag("r", id));
  EXPECT_EQ(WithoutSlowEntries(run.out), expected);
  EXPECT_TRUE(std::regex_match(
      Summary(run.err), std::regex("newsbrief: 8 records: 8 activated, 0 deactivated, 0 left "
                                   "pending, 0 not saved, 0 not finished \\(stopped by "
                                   "SIGTERM\\), [0-9]+\\.[0-9] s\n")))
      << run.err;
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// A stop while the select waits on a table lock (a wait that may last a
// day) ends the job at once: nothing has started, so nothing is lost.
TEST_F(JobTest, AStopDuringTheSelectEndsTheJobAtOnce) {
  Insert(1, "", "Pending", LongText("one"));
  testsupport::MariaDbSession editor(*db_);
  ASSERT_TRUE(editor.ok()) << editor.error();
  ASSERT_EQ(editor.Execute("LOCK TABLES rental.t_news WRITE"), "");
  Stopper stop{SIGTERM, [&](const std::string&) {
                 return db_->QueryValue(
                            "SELECT COUNT(*) FROM information_schema.processlist "
                            "WHERE info LIKE 'SELECT * FROM `t_news`%'") == "1";
               }};
  // The run's metrics are left all the same.
  const std::string metrics =
      testing::TempDir() + "/stopped_select_" + std::to_string(getpid()) + ".prom";
  testsupport::ProcessResult run =
      RunWatching({{"NEWSBRIEF_METRICS_FILE", metrics}}, std::ref(stop), std::chrono::seconds(40));
  ASSERT_TRUE(stop.sent);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 128 + SIGTERM) << run.err;
  std::ifstream file(metrics);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nnewsbrief_last_run_exit_status 143\n"), std::string::npos) << text;
  std::remove(metrics.c_str());
  EXPECT_LT(Clock::now() - *stop.sent, std::chrono::seconds(10));
  EXPECT_EQ(WithoutSlowEntries(run.out), "");
  EXPECT_TRUE(std::regex_match(
      Summary(run.err), std::regex("newsbrief: 0 records: 0 activated, 0 deactivated, 0 left "
                                   "pending, 0 not saved, 0 not finished \\(stopped by "
                                   "SIGTERM\\), [0-9]+\\.[0-9] s\n")))
      << run.err;
  EXPECT_EQ(editor.Execute("UNLOCK TABLES"), "");
  const Row row = RowOf(1);
  EXPECT_EQ(row.status, "Pending");
  EXPECT_TRUE(row.brief_is_null);
  EXPECT_EQ(chat_requests_.load(), 0);
}

}  // namespace
}  // namespace e2e
