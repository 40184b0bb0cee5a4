// Failure drills: the database dying or restarting during a run, a chat
// service that always fails, and no database at all. Nothing may be lost:
// every record ends saved with its outcome or still "Pending".
#include <regex>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Accepts three states: Activated with a brief, Deactivated without one, and Pending whatever the
// brief holds. An Activated row with an empty brief fails, since its outcome was only half saved.
void ExpectNothingLost(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    bool done = (row.status == "Activated" && !row.brief.empty()) ||
                (row.status == "Deactivated" && row.brief.empty());
    EXPECT_TRUE(done || row.status == "Pending") << row.id << " " << row.status;
  }
}

// The database dies while the chat request for record 3 is being answered. Records 1 and 2 are
// saved by then, and the save of record 3 is the first to fail.
TEST_F(JobTest, DatabaseKilledMidRunThenALaterRunFinishes) {
  for (int id = 1; id <= 6; ++id) Insert(id, "", "Pending", LongText(Tag("k", id)));
  answer_ = [](const std::string& article) {
    if (article.rfind("k3 ", 0) == 0) db_->Kill9();
    return ChatReply("ok");
  };
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::string out = WithoutSlowEntries(run.out);
  // A finish line reports the outcome and not the save, so all six appear although four saves
  // fail, and the exit status is still 0.
  EXPECT_EQ(Count(out, "finish "), 6) << out;
  // Records 3 to 6 could not be saved; each says so after its finish line.
  EXPECT_EQ(Count(out, "\nsave "), 4) << out;
  EXPECT_NE(out.find("finish 6 ok Activated\n"), std::string::npos);

  // The server has to be up again before the rows can be read.
  ASSERT_TRUE(RestartDatabase()) << db_->error();
  std::vector<Row> rows = Rows();
  ExpectNothingLost(rows);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].status, "Activated");
  EXPECT_EQ(rows[1].status, "Activated");
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(rows[i].status, "Pending") << rows[i].id;

  // Record 3 is still Pending, so the old handler would kill the database again during the second
  // run.
  answer_ = nullptr;
  testsupport::ProcessResult again = Run();
  EXPECT_EQ(again.exit_status, 0);
  // Four and not six: the records saved by the first run are not taken up again.
  EXPECT_EQ(Count(WithoutSlowEntries(again.out), "finish "), 4) << again.out;
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// The restart completes inside the handler for record 2, before its reply goes out. The save that
// follows therefore meets a running server but a connection that died with the old one, and the
// job has to notice that and reconnect.
TEST_F(JobTest, DatabaseRestartedBetweenSavesIsReconnected) {
  for (int id = 1; id <= 3; ++id) Insert(id, "", "Pending", LongText(Tag("r", id)));
  answer_ = [](const std::string& article) {
    if (article.rfind("r2 ", 0) == 0) {
      EXPECT_TRUE(RestartDatabase()) << db_->error();
    }
    return ChatReply("ok");
  };
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "finish 1 ok Activated\nfinish 2 ok Activated\nfinish 3 ok Activated\n");
  // The lost connection shows up on standard error alone; standard output reads like that of an
  // undisturbed run.
  EXPECT_NE(run.err.find("[mysql] "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("closing bad idle connection: "), std::string::npos) << run.err;
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// An outage is not a verdict: every record stays Pending (those with a
// page keep its text, so that the next run need not fetch it again).
TEST_F(JobTest, ChatServiceFailingEveryRequestLeavesAllPending) {
  answer_ = [](const std::string&) { return ChatError(500, "The server had an error"); };
  for (int id = 1; id <= 3; ++id) Insert(id, "", "Pending", LongText("f"));
  // This record starts without content, so its page is fetched before the chat request fails; the
  // content check at the end shows that the text was saved all the same.
  Insert(4, SiteUrl("/long/page"), "Pending", "");
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0);
  std::string line =
      "ChatCompletion error: error, status code: 500, message: The server had an error\n";
  // Each record gives one error line and then its finish line, where the empty brief leaves two
  // spaces before "Pending".
  EXPECT_EQ(WithoutSlowEntries(run.out), line + "finish 1  Pending\n" + line +
                                             "finish 2  Pending\n" + line + "finish 3  Pending\n" +
                                             line + "finish 4  Pending\n");
  for (const Row& row : Rows()) {
    EXPECT_EQ(row.status, "Pending");
    EXPECT_EQ(row.brief, "");
    // The brief is stored as an empty string, not as NULL.
    EXPECT_FALSE(row.brief_is_null);
  }
  EXPECT_EQ(RowOf(4).content, LongText("page"));
}

TEST_F(JobTest, ChatServiceUnreachable) {
  Insert(1, "", "Pending", LongText("u"));
  testsupport::ProcessResult run = Run({{"OPENAI_BASE_URL", "http://127.0.0.1:1/v1"}});
  EXPECT_EQ(run.exit_status, 0);
  // The match must cover the whole output and a dot does not match a line feed, so exactly one
  // error line may come before the finish line. The system's own wording of the cause is left
  // open.
  EXPECT_TRUE(std::regex_match(
      WithoutSlowEntries(run.out),
      std::regex("ChatCompletion error: Post \"http://127\\.0\\.0\\.1:1/v1/chat/completions\": "
                 ".+\nfinish 1  Pending\n")))
      << run.out;
  EXPECT_EQ(RowOf(1).status, "Pending");
}

// The opening-failure entry, then "panic: " on standard error and status 2.
void ExpectStartUpFailure(const testsupport::ProcessResult& run, const std::string& cause) {
  EXPECT_EQ(run.exit_status, 2);
  // Matches the whole of standard output: a line break, the time, a source position in magenta,
  // then the error tag in red. The one group captures the cause, which is compared with standard
  // error below.
  static const std::regex kEntry(
      "\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \x1b\\[35m[^\n]*\\.cpp:\\d+\n"
      "\x1b\\[0m\x1b\\[31m\\[error\\] \x1b\\[0mfailed to initialize database, got error (.+)\n");
  std::smatch match;
  // A failing ASSERT leaves just this helper; the calling test goes on with its own checks.
  ASSERT_TRUE(std::regex_match(run.out, match, kEntry)) << run.out;
  EXPECT_NE(match[1].str().find(cause), std::string::npos) << match[1];
  EXPECT_EQ(run.err.rfind("panic: " + match[1].str() + "\n", 0), 0u) << run.err;
}

TEST_F(JobTest, WrongPasswordTouchesNothing) {
  Insert(1, "", "Pending", LongText("w"));
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_DB_PASSWORD", "not-the-password"}});
  ExpectStartUpFailure(run, "Error 1045 (28000): Access denied for user 'newsbrief'");
  // The refused password must not show up in either stream.
  EXPECT_EQ(run.out.find("not-the-password"), std::string::npos);
  EXPECT_EQ(run.err.find("not-the-password"), std::string::npos);
  EXPECT_EQ(RowOf(1).status, "Pending");
  EXPECT_EQ(chat_requests_.load(), 0);
}

TEST_F(JobTest, NoDatabaseServer) {
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_DB_PORT", "1"}});
  ExpectStartUpFailure(run, "dial tcp 127.0.0.1:1: connect: connection refused");
}

// 70000 is above 65535, the highest TCP port. Unlike a failed connection, a refused setting logs
// no entry, so standard output stays empty.
TEST_F(JobTest, UnusableSettingIsAStartUpError) {
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_DB_PORT", "70000"}});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("panic: NEWSBRIEF_DB_PORT", 0), 0u) << run.err;
}

}  // namespace
}  // namespace e2e
