// Several instances on one table with NEWSBRIEF_SHARED_QUEUE=1, run as
// separate processes against one MariaDB: each record is briefed by one of
// them, whatever becomes of the others.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "e2e/job_fixture.h"
#include "queue/claim_name.h"
#include "support/mariadb_server.h"

namespace e2e {
namespace {

using std::chrono::steady_clock;

constexpr auto kChatTime = std::chrono::milliseconds(300);

// The ids that `pattern` (one group: the id) finds in `text`.
std::set<int64_t> IdsIn(const std::string& text, const std::regex& pattern) {
  std::set<int64_t> ids;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    ids.insert(std::stoll((*it)[1]));
  }
  return ids;
}

// Records whose "finish" line an instance printed.
std::set<int64_t> Finished(const testsupport::ProcessResult& result) {
  static const std::regex kFinish("(?:^|\n)finish (\\d+) ");
  return IdsIn(result.out, kFinish);
}

// Records an instance left to another one.
std::set<int64_t> LeftAlone(const testsupport::ProcessResult& result) {
  static const std::regex kLeft(
      "newsbrief: record (\\d+): saved by another instance; left alone\n");
  return IdsIn(result.err, kLeft);
}

// Records an instance saved: those it finished and did not leave alone.
std::set<int64_t> Saved(const testsupport::ProcessResult& result) {
  std::set<int64_t> saved;
  const std::set<int64_t> left = LeftAlone(result);
  for (int64_t id : Finished(result)) {
    if (!left.contains(id)) saved.insert(id);
  }
  return saved;
}

class SharedQueueTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    {
      std::lock_guard<std::mutex> lock(answer_mutex_);
      answer_ = [](const std::string& article) {
        std::this_thread::sleep_for(kChatTime);
        return ChatReply("概要 " + article.substr(0, article.find(' ')));
      };
    }
    first_request_ = chat_->Requests().size();
  }

  // Records 1 to n, "Pending", each with an article "article-ID ...".
  static void InsertPending(int n) {
    std::string sql = "INSERT INTO rental.t_news (id, url, status, content) VALUES ";
    for (int id = 1; id <= n; ++id) {
      sql += (id > 1 ? ",(" : "(") + std::to_string(id) + ", '', 'Pending', '" +
             LongText(Tag("article-", id)) + "')";
    }
    ASSERT_EQ(db_->Execute(sql), "");
  }

  // The settings of the instance `name`, which asks the chat service under a
  // path of its own, so that the requests tell who asked.
  static std::map<std::string, std::string> Instance(const std::string& name, int concurrency = 8) {
    return {{"NEWSBRIEF_SHARED_QUEUE", "1"},
            {"NEWSBRIEF_CONCURRENCY", std::to_string(concurrency)},
            {"OPENAI_BASE_URL", chat_->Url("/" + name + "/v1")}};
  }

  // The records each instance asked a brief for since SetUp(), by name, in
  // the order asked.
  std::map<std::string, std::vector<int64_t>> AskedBy() const {
    static const std::regex kArticle("article-(\\d+) ");
    std::map<std::string, std::vector<int64_t>> asked;
    const std::vector<testsupport::HttpRequest> requests = chat_->Requests();
    for (size_t i = first_request_; i < requests.size(); ++i) {
      const std::string& target = requests[i].target;
      const std::string name = target.substr(1, target.find('/', 1) - 1);
      std::smatch match;
      if (std::regex_search(requests[i].body, match, kArticle)) {
        asked[name].push_back(std::stoll(match[1]));
      }
    }
    return asked;
  }

  // How many times each record was asked for, by any instance.
  std::map<int64_t, int> TimesAsked() const {
    std::map<int64_t, int> times;
    for (const auto& [name, ids] : AskedBy()) {
      for (int64_t id : ids) ++times[id];
    }
    return times;
  }

  void ExpectAllActivated(int n) {
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(n));
    for (const Row& row : rows) {
      EXPECT_EQ(row.status, "Activated") << row.id;
      EXPECT_EQ(row.brief, "概要 " + Tag("article-", row.id)) << row.id;
    }
  }

  // The id of the connection that holds record `id`'s claim, "" when none.
  static std::string ClaimHolder(int64_t id) {
    return db_->QueryValue("SELECT IS_USED_LOCK('" + queue::ClaimName("rental", "t_news", id) +
                           "')");
  }

  // Waits (up to 30 s) until `count` of the job's statements that take row
  // locks (a save's update, the reading under claims) are running, and still
  // are 40 ms later: they wait on a lock. (The reading under claims waits 1 s
  // at most.)
  static bool AwaitLockWaits(int count) {
    const std::string sql =
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'newsbrief' AND "
        "COMMAND = 'Execute' AND (INFO LIKE 'UPDATE%' OR INFO LIKE '%LOCK IN SHARE MODE')";
    int seen = 0;
    for (int i = 0; i < 1500; ++i) {
      const std::string running = db_->QueryValue(sql);
      seen = !running.empty() && std::stoi(running) >= count ? seen + 1 : 0;
      if (seen == 3) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  size_t first_request_ = 0;
};

TEST_F(SharedQueueTest, FourInstancesBriefEveryRecordOnce) {
  InsertPending(400);
  const std::string names[] = {"a", "b", "c", "d"};
  testsupport::ProcessResult results[4];
  std::vector<std::thread> instances;
  for (int i = 0; i < 4; ++i) {
    instances.emplace_back([&, i] { results[i] = Run(Instance(names[i])); });
  }
  for (std::thread& instance : instances) instance.join();

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].exit_status, 0) << names[i] << "\n" << results[i].err;
    EXPECT_FALSE(Finished(results[i]).empty()) << names[i] << " was given no work";
    EXPECT_EQ(results[i].out.find("\nsave "), std::string::npos) << results[i].out;
  }
  const std::map<int64_t, int> times = TimesAsked();
  EXPECT_EQ(times.size(), 400u);
  for (const auto& [id, n] : times) EXPECT_EQ(n, 1) << "record " << id;
  ExpectAllActivated(400);
}

TEST_F(SharedQueueTest, AKilledInstanceLeavesItsRecordsToTheNextRun) {
  InsertPending(200);
  testsupport::ProcessResult killed, other;
  std::thread killed_one([&] {
    const steady_clock::time_point start = steady_clock::now();
    bool sent = false;
    killed =
        RunWatching(Instance("killed"), [&](pid_t pid, const std::string&, const std::string&) {
          if (!sent && steady_clock::now() - start >= std::chrono::seconds(1)) {
            sent = true;
            kill(pid, SIGKILL);
          }
        });
  });
  std::thread other_one([&] { other = Run(Instance("other")); });
  killed_one.join();
  other_one.join();
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  EXPECT_EQ(other.exit_status, 0) << other.err;

  const testsupport::ProcessResult after = Run(Instance("after"));
  EXPECT_EQ(after.exit_status, 0) << after.err;
  ExpectAllActivated(200);

  // Asked twice: only records the killed instance had asked for and not
  // saved. Of those it printed "finish" for, only the one whose save was
  // under way can be one.
  const std::vector<int64_t> asked_by_killed = AskedBy()["killed"];
  ASSERT_FALSE(asked_by_killed.empty());
  const std::set<int64_t> killed_asked(asked_by_killed.begin(), asked_by_killed.end());
  const std::set<int64_t> killed_finished = Finished(killed);
  int finished_and_asked_again = 0;
  for (const auto& [id, n] : TimesAsked()) {
    EXPECT_LE(n, 2) << "record " << id;
    if (n < 2) continue;
    EXPECT_TRUE(killed_asked.contains(id)) << "record " << id;
    if (killed_finished.contains(id)) ++finished_and_asked_again;
  }
  EXPECT_LE(finished_and_asked_again, 1);
}

// The connection that holds an instance's claims is killed on the server
// while the instance waits on a row lock (an editor's open transaction);
// another instance takes the records it held.
TEST_F(SharedQueueTest, AnInstanceThatLostItsClaimsNeverSavesOverAnother) {
  InsertPending(100);
  testsupport::MariaDbSession editor(*db_);
  ASSERT_TRUE(editor.ok()) << editor.error();

  // Once the first instance holds its claims (its first record is done),
  // the editor locks record 20, whose save then waits; meanwhile the claims
  // connection is killed.
  bool editing = false;
  std::atomic<bool> claims_killed = false;
  testsupport::ProcessResult first, second;
  std::thread first_one([&] {
    first = RunWatching(Instance("first", 4), [&](pid_t, const std::string& out,
                                                  const std::string&) {
      if (!editing && out.find("finish 1 ") != std::string::npos) {
        EXPECT_EQ(editor.Execute("START TRANSACTION; SELECT id FROM rental.t_news WHERE id = 20 "
                                 "FOR UPDATE"),
                  "");
        editing = true;
      }
      if (claims_killed || out.find("\nfinish 20 ") == std::string::npos) return;
      const std::string holder = ClaimHolder(30);
      EXPECT_NE(holder, "");
      EXPECT_EQ(db_->Execute("KILL " + holder), "");
      claims_killed = true;
    });
  });
  while (!claims_killed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::thread second_one([&] { second = Run(Instance("second", 4)); });
  // The first instance's save of 20 and the second's reading under its
  // claims both wait on the editor.
  EXPECT_TRUE(AwaitLockWaits(2));
  EXPECT_EQ(editor.Execute("ROLLBACK"), "");
  first_one.join();
  second_one.join();

  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(second.exit_status, 0) << second.err;
  EXPECT_TRUE(LeftAlone(first).contains(20)) << first.err;
  const std::set<int64_t> by_first = Saved(first), by_second = Saved(second);
  for (int64_t id : by_first) EXPECT_FALSE(by_second.contains(id)) << "saved twice: " << id;
  EXPECT_EQ(by_first.size() + by_second.size(), 100u);
  ExpectAllActivated(100);
}

// Alone, an instance whose claims connection is killed takes its claims
// again and saves every record itself, each asked once.
TEST_F(SharedQueueTest, AnInstanceAloneTakesItsLostClaimsAgain) {
  InsertPending(60);
  bool claims_killed = false;
  const testsupport::ProcessResult result =
      RunWatching(Instance("alone", 4), [&](pid_t, const std::string& out, const std::string&) {
        if (claims_killed || out.find("\nfinish 10 ") == std::string::npos) return;
        EXPECT_EQ(db_->Execute("KILL " + ClaimHolder(50)), "");
        claims_killed = true;
      });
  ASSERT_TRUE(claims_killed);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(LeftAlone(result).empty()) << result.err;
  EXPECT_NE(result.err.find("newsbrief: 60 records: 60 activated, 0 deactivated, 0 left pending, "
                            "0 not saved, "),
            std::string::npos)
      << result.err;
  for (const auto& [id, n] : TimesAsked()) EXPECT_EQ(n, 1) << "record " << id;
  ExpectAllActivated(60);
}

// A stop gives up the claims of the records it leaves untouched at once,
// while the finished records' saves still wait on a row lock (an editor's):
// another instance takes those records meanwhile, and none of the finished
// ones.
TEST_F(SharedQueueTest, AStopGivesUpUntouchedRecordsBeforeTheSavesEnd) {
  InsertPending(30);
  testsupport::MariaDbSession editor(*db_);
  ASSERT_TRUE(editor.ok()) << editor.error();
  bool editing = false;
  std::atomic<bool> stopped = false;
  testsupport::ProcessResult first, second;
  std::thread first_one([&] {
    first = RunWatching(
        Instance("first", 2), [&](pid_t pid, const std::string& out, const std::string&) {
          if (!editing && out.find("finish 1 ") != std::string::npos) {
            EXPECT_EQ(editor.Execute("START TRANSACTION; SELECT id FROM rental.t_news WHERE id = 3 "
                                     "FOR UPDATE"),
                      "");
            editing = true;
          }
          if (!stopped && out.find("finish 3 ") != std::string::npos) {
            kill(pid, SIGTERM);
            stopped = true;
          }
        });
  });
  while (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The first instance waits on the editor to save 3 and what it finished,
  // and has given up the claim of an untouched record meanwhile.
  EXPECT_TRUE(AwaitLockWaits(1));
  bool given_up = false;
  for (int i = 0; i < 500 && !given_up; ++i) {
    given_up = ClaimHolder(30).empty();
    if (!given_up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(given_up);
  EXPECT_TRUE(AwaitLockWaits(1));
  second = Run(Instance("second"));
  EXPECT_EQ(second.exit_status, 0) << second.err;
  EXPECT_EQ(editor.Execute("ROLLBACK"), "");
  first_one.join();
  EXPECT_EQ(first.exit_status, 128 + SIGTERM) << first.err;

  const std::set<int64_t> by_first = Saved(first), by_second = Saved(second);
  EXPECT_TRUE(by_first.contains(3)) << first.out;
  EXPECT_FALSE(by_second.empty()) << second.err;
  for (int64_t id : by_second) EXPECT_FALSE(by_first.contains(id)) << "saved twice: " << id;
  EXPECT_TRUE(LeftAlone(second).empty()) << second.err;
  for (const Row& row : Rows()) {
    EXPECT_EQ(row.status,
              by_first.contains(row.id) || by_second.contains(row.id) ? "Activated" : "Pending")
        << row.id;
  }
  EXPECT_EQ(by_first.size() + by_second.size(), 30u);
}

// Another instance saves record 2 after this one's select saw it "Pending":
// its status, read again under the claim, says so, and it is left alone.
TEST_F(SharedQueueTest, ARecordSavedBetweenSelectAndClaimIsLeftAlone) {
  InsertPending(3);
  testsupport::MariaDbSession other(*db_);
  ASSERT_TRUE(other.ok()) << other.error();
  ASSERT_EQ(other.Execute("START TRANSACTION; UPDATE rental.t_news SET status='Activated', "
                          "brief='by the other' WHERE id = 2"),
            "");
  std::thread commit([&] {
    EXPECT_TRUE(AwaitLockWaits(1));
    EXPECT_EQ(other.Execute("COMMIT"), "");
  });
  std::map<std::string, std::string> late = Instance("late");
  const std::string metrics =
      testing::TempDir() + "/left_alone_" + std::to_string(getpid()) + ".prom";
  late["NEWSBRIEF_METRICS_FILE"] = metrics;
  const testsupport::ProcessResult result = Run(late);
  commit.join();

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Finished(result), (std::set<int64_t>{1, 3}));
  EXPECT_EQ(WithoutSummary(result.err),
            "newsbrief: record 2: saved by another instance; left alone\n");
  EXPECT_NE(result.err.find("newsbrief: 3 records: 2 activated, 0 deactivated, 0 left pending, 0 "
                            "not saved, 1 left to another instance, "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(RowOf(2).brief, "by the other");
  EXPECT_EQ(TimesAsked(), (std::map<int64_t, int>{{1, 1}, {3, 1}}));
  std::ifstream file(metrics);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("newsbrief_last_run_records{outcome=\"left_to_another_instance\"} 1\n"),
            std::string::npos)
      << text;
  std::remove(metrics.c_str());
}

TEST_F(SharedQueueTest, AnUnusableSettingStopsTheStart) {
  InsertPending(1);
  const testsupport::ProcessResult result = Run({{"NEWSBRIEF_SHARED_QUEUE", "yes"}});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find("NEWSBRIEF_SHARED_QUEUE"), std::string::npos) << result.err;
  EXPECT_EQ(RowOf(1).status, "Pending");
}

}  // namespace
}  // namespace e2e
