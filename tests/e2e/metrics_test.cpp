// NEWSBRIEF_METRICS_FILE read by Debian's real prometheus-node-exporter
// (textfile collector only): what a run leaves, what a failed start-up
// leaves, and the paths refused before anything is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/job_fixture.h"
#include "support/node_exporter.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::SampleValue;

// A reply carrying `content` and the token use it reports.
testsupport::HttpReply ReplyWithUsage(const std::string& content, int prompt, int completion) {
  // ChatReply carries no usage, so the counts are added to its parsed body and the body is written
  // out again.
  testsupport::HttpReply reply = ChatReply(content);
  nlohmann::json body = nlohmann::json::parse(reply.body);
  body["usage"] = {{"prompt_tokens", prompt}, {"completion_tokens", completion}};
  reply.body = body.dump();
  return reply;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, and callers compare the list with an exact one.
  // Subfolders are listed by name too, but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

// Adds a scratch folder and a running exporter that reads it to the servers of JobTest. A test
// lets the job write its metrics file there, then checks what the exporter serves, so the file is
// judged by its real reader as well as by its contents.
class MetricsTest : public JobTest {
 protected:
  static void SetUpTestSuite() {
    // The static function here hides the one in JobTest, so GoogleTest does not call that one by
    // itself; without this line there would be no servers.
    JobTest::SetUpTestSuite();
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    folder_ = new fs::path(fs::temp_directory_path() /
                           ("newsbrief-metrics-" + std::to_string(::getpid())));
    fs::create_directories(*folder_);
    exporter_ = new testsupport::NodeExporter(folder_->string());
  }
  static void TearDownTestSuite() {
    // The exporter goes before the folder it was pointed at.
    delete exporter_;
    fs::remove_all(*folder_);
    delete folder_;
    JobTest::TearDownTestSuite();
  }
  void SetUp() override {
    JobTest::SetUp();
    ASSERT_TRUE(exporter_->ok()) << exporter_->error();
    // Empties the folder but keeps it, since the exporter holds its path for the whole suite. A
    // metrics file left by an earlier test would bring along a last success that this test did not
    // have.
    for (const auto& entry : fs::directory_iterator(*folder_)) fs::remove_all(entry.path());
  }

  static std::string File() { return (*folder_ / "newsbrief.prom").string(); }

  std::string Scrape() {
    // A failed scrape is recorded and then read as an empty text, so the test still reaches its
    // other checks.
    std::optional<std::string> text = exporter_->Scrape();
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
  }

  static fs::path* folder_;
  static testsupport::NodeExporter* exporter_;
};

fs::path* MetricsTest::folder_ = nullptr;
testsupport::NodeExporter* MetricsTest::exporter_ = nullptr;

TEST_F(MetricsTest, TheExporterShowsTheRunsOutcomes) {
  // Records 1 and 5 carry enough stored text to need no page, while 2, 3 and 4 are fetched. Record
  // 4 gets a page too short for a brief and is deactivated without a chat request; record 5 stays
  // pending because the chat service fails.
  Insert(1, "", "Pending", LongText("stored"));
  Insert(2, SiteUrl("/long/fetched"), "Pending", "short");
  Insert(3, SiteUrl("/r/2"), "Pending", "short");
  Insert(4, SiteUrl("/short"), "Pending", "short");
  Insert(5, "", "Pending", LongText("busy"));
  {
    std::lock_guard<std::mutex> lock(answer_mutex_);
    answer_ = [](const std::string& article) {
      if (article.rfind("busy", 0) == 0) return ChatError(503, "overloaded");
      return ReplyWithUsage("a brief", 100, 20);
    };
  }
  const double before = static_cast<double>(::time(nullptr));
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_METRICS_FILE", File()}});
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const std::string text = Scrape();
  // The exporter sets this to 1 when it fails to read a file in the folder, so 0 shows that it
  // accepted the job's format.
  EXPECT_EQ(SampleValue(text, "node_textfile_scrape_error"), 0.0) << text;
  // Chat requests are 4, for records 1, 2, 3 and 5, but only three of them succeed and report
  // tokens: 3 x 100 prompt and 3 x 20 completion.
  const std::vector<std::pair<std::string, double>> expected = {
      {"newsbrief_last_run_records{outcome=\"activated\"}", 3},
      {"newsbrief_last_run_records{outcome=\"deactivated\"}", 1},
      {"newsbrief_last_run_records{outcome=\"pending\"}", 1},
      {"newsbrief_last_run_records{outcome=\"not_saved\"}", 0},
      {"newsbrief_last_run_records{outcome=\"not_finished\"}", 0},
      {"newsbrief_last_run_exit_status", 0},
      {"newsbrief_last_run_chat_tokens{kind=\"prompt\"}", 300},
      {"newsbrief_last_run_chat_tokens{kind=\"completion\"}", 60},
      {"newsbrief_last_run_chat_requests", 4},
      // Three pages, one of them after two redirects.
      {"newsbrief_last_run_page_fetches", 3},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(SampleValue(text, name), value) << name;

  const std::optional<double> ended = SampleValue(text, "newsbrief_last_run_timestamp_seconds");
  ASSERT_TRUE(ended.has_value()) << text;
  EXPECT_GE(*ended, before);
  // time() drops the fraction of a second, so an end at 10.7 may be compared with a clock reading
  // of 10; the extra second allows for that.
  EXPECT_LE(*ended, static_cast<double>(::time(nullptr)) + 1);
  // For a successful run both stamps must be the same value, not merely close.
  EXPECT_EQ(SampleValue(text, "newsbrief_last_success_timestamp_seconds"), ended);
  const std::optional<double> took = SampleValue(text, "newsbrief_last_run_duration_seconds");
  ASSERT_TRUE(took.has_value());
  EXPECT_GE(*took, 0.0);
  EXPECT_LT(*took, 120.0);
  EXPECT_NE(text.find("# HELP newsbrief_last_run_records "), std::string::npos) << text;
  EXPECT_NE(text.find("# TYPE newsbrief_last_run_records gauge"), std::string::npos) << text;

  // One file, readable by all, no temporary left.
  EXPECT_EQ(FilesIn(*folder_), std::vector<std::string>{"newsbrief.prom"});
  struct stat seen {};
  ASSERT_EQ(::stat(File().c_str(), &seen), 0);
  // The mask drops the file type bits and leaves the permissions. Others need read access because
  // an exporter commonly runs as another user than the job.
  EXPECT_EQ(seen.st_mode & 0777, 0644u);
}

TEST_F(MetricsTest, AFailedStartUpKeepsTheLastSuccess) {
  // A failure before any success: no last success at all.
  testsupport::ProcessResult failed =
      Run({{"NEWSBRIEF_METRICS_FILE", File()}, {"NEWSBRIEF_DB_PASSWORD", "not-the-password"}});
  ASSERT_EQ(failed.exit_status, 2) << failed.err;
  std::string text = Scrape();
  EXPECT_EQ(SampleValue(text, "newsbrief_last_run_exit_status"), 2.0) << text;
  // The sample must be absent, not 0, which would read as a success in 1970.
  EXPECT_FALSE(SampleValue(text, "newsbrief_last_success_timestamp_seconds").has_value()) << text;
  EXPECT_EQ(SampleValue(text, "node_textfile_scrape_error"), 0.0) << text;

  Insert(1, "", "Pending", LongText("stored"));
  ASSERT_EQ(Run({{"NEWSBRIEF_METRICS_FILE", File()}}).exit_status, 0);
  text = Scrape();
  const std::optional<double> success =
      SampleValue(text, "newsbrief_last_success_timestamp_seconds");
  ASSERT_TRUE(success.has_value()) << text;
  EXPECT_EQ(SampleValue(text, "newsbrief_last_run_records{outcome=\"activated\"}"), 1.0);

  ::sleep(1);  // so that the failed run's end differs from the success
  // Now a success has been recorded: this failure must replace the figures of the last run and
  // still carry the earlier success stamp over.
  failed = Run({{"NEWSBRIEF_METRICS_FILE", File()}, {"NEWSBRIEF_DB_PASSWORD", "not-the-password"}});
  ASSERT_EQ(failed.exit_status, 2);
  EXPECT_NE(failed.err.find("panic: "), std::string::npos);
  text = Scrape();
  EXPECT_EQ(SampleValue(text, "newsbrief_last_run_exit_status"), 2.0) << text;
  EXPECT_EQ(SampleValue(text, "newsbrief_last_success_timestamp_seconds"), success) << text;
  // A missing sample becomes 0 and so fails the comparison too.
  EXPECT_GT(SampleValue(text, "newsbrief_last_run_timestamp_seconds").value_or(0), *success);
  // The successful run before this one reported 1 activated, so zeros here show that old counts do
  // not survive a failed start-up.
  for (const char* outcome : {"activated", "deactivated", "pending", "not_saved", "not_finished",
                              "left_to_another_instance"}) {
    EXPECT_EQ(
        SampleValue(text, std::string("newsbrief_last_run_records{outcome=\"") + outcome + "\"}"),
        0.0)
        << outcome;
  }
  EXPECT_EQ(SampleValue(text, "newsbrief_last_run_chat_requests"), 0.0);
  EXPECT_EQ(FilesIn(*folder_), std::vector<std::string>{"newsbrief.prom"});
}

TEST_F(MetricsTest, CheckAndDryRunLeaveNoMetrics) {
  Insert(1, "", "Pending", LongText("stored"));
  for (const char* option : {"--check", "--dry-run"}) {
    // Started directly because Run() passes no command-line arguments.
    testsupport::ProcessResult result = testsupport::RunProcess(
        JobProgram(), {option}, Environment({{"NEWSBRIEF_METRICS_FILE", File()}}),
        std::chrono::seconds(60));
    // Status 2 is what a refused setting or a failed start-up gives, and in that case the missing
    // file would prove nothing about the option.
    EXPECT_NE(result.exit_status, 2) << option << result.out << result.err;
    EXPECT_TRUE(FilesIn(*folder_).empty()) << option;
  }
  EXPECT_EQ(RowOf(1).status, "Pending");
}

TEST_F(MetricsTest, UnusablePathsAreRefusedBeforeAnythingIsTouched) {
  Insert(1, "", "Pending", LongText("stored"));
  const fs::path locked = *folder_ / "locked";
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0755);
  // One refused path, the reason expected in the message, and whether file permissions are what
  // makes it unusable.
  struct Case {
    std::string path;
    std::string why;
    bool unprivileged;  // run as an unprivileged user, for whom `locked` is not writable
  };
  const std::vector<Case> cases = {
      {File() + ".txt", "not a file name ending in .prom", false},
      {(*folder_ / "newsbrief.prom.tmp").string(), "not a file name ending in .prom", false},
      {(*folder_ / ".prom").string(), "not a file name ending in .prom", false},
      {(*folder_ / "missing" / "newsbrief.prom").string(), "its folder does not exist", false},
      {(locked / "newsbrief.prom").string(), "its folder cannot be written", true},
  };
  for (const Case& c : cases) {
    std::string program = JobProgram();
    std::vector<std::string> args;
    // Permission bits do not stop root, so the job is started under user id 65534, for whom the
    // 0755 folder is read-only. When the tests run as an ordinary user, that user owns the folder,
    // and its own write permission is taken away instead.
    if (c.unprivileged && ::geteuid() == 0) {
      // root writes anywhere: the job runs as nobody instead.
      program = "/usr/bin/setpriv";
      args = {"--reuid=65534", "--regid=65534", "--clear-groups", JobProgram()};
    } else if (c.unprivileged) {
      ::chmod(locked.c_str(), 0555);
    }
    testsupport::ProcessResult result = testsupport::RunProcess(
        program, args, Environment({{"NEWSBRIEF_METRICS_FILE", c.path}}), std::chrono::seconds(60));
    ExpectNoSecret(result);
    EXPECT_EQ(result.exit_status, 2) << c.path << result.err;
    // The message must quote the path as it was given, followed by the reason.
    EXPECT_NE(result.err.find("panic: NEWSBRIEF_METRICS_FILE=\"" + c.path + "\": " + c.why),
              std::string::npos)
        << result.err;
    // Before the database was opened: the record is as it was, its brief not asked.
    EXPECT_EQ(chat_requests_, 0) << c.path;
    EXPECT_EQ(RowOf(1).status, "Pending");
    EXPECT_EQ(result.out, "") << c.path;
  }
  ::chmod(locked.c_str(), 0755);
  // The subfolder made by this test is the only entry: no case left a metrics file or a temporary
  // one behind.
  EXPECT_EQ(FilesIn(*folder_), std::vector<std::string>{"locked"});
  EXPECT_TRUE(FilesIn(locked).empty());
}

TEST_F(MetricsTest, AFileThatCannotBeWrittenAtTheEndCostsOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the job as another user";
  // Writable when the job starts, not when it ends: the folder is locked
  // while the job waits for a slow page.
  const fs::path shared = *folder_ / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  // The page takes 1500 ms, which leaves time to lock the folder after the job's start-up check
  // and before it writes its metrics.
  Insert(1, SiteUrl("/slow/1500/late"), "Pending", "short");
  bool locked = false;
  testsupport::ProcessResult result = testsupport::RunProcess(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", JobProgram()},
      Environment({{"NEWSBRIEF_METRICS_FILE", (shared / "newsbrief.prom").string()}}),
      std::chrono::seconds(60), [&](pid_t, const std::string&, const std::string&) {
        // The callback may be called many times during the run; the flag makes the change happen
        // once. With 0755 the folder, owned by root, is no longer writable for the job's user.
        if (!locked) {
          ::chmod(shared.c_str(), 0755);
          locked = true;
        }
      });
  ExpectNoSecret(result);
  // The record's work counts, not the metrics: the exit status stays 0 and the brief is saved.
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(RowOf(1).status, "Activated");
  // The summary, then the one line.
  const std::vector<std::string> lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  // Only the start is compared, because the summary goes on to the time taken, which differs from
  // run to run.
  EXPECT_EQ(lines[0].rfind("newsbrief: 1 records: 1 activated", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("newsbrief: metrics not written: cannot write " +
                               (shared / "newsbrief.prom").string() + ": Permission denied",
                           0),
            0u)
      << lines[1];
  // The failed write must leave no partial or temporary file either.
  EXPECT_TRUE(FilesIn(shared).empty());
}

}  // namespace
}  // namespace e2e
