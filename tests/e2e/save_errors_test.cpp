// Saves that fail, on a real MariaDB. A failure on the data itself (SQLSTATE
// class 22) would fail again on every later run, so the record leaves the
// queue as "Deactivated" with what was read and the records behind it are
// reached; any other failure leaves it "Pending" for a later run.
#include <chrono>
#include <regex>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Standard output without the database layer's entries (failed and slow
// statements): the progress lines alone.
std::string ProgressLines(const std::string& out) {
  static const std::regex kEntry("\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d [^\n]*\n[^\n]*\n");
  return std::regex_replace(out, kEntry, "");
}

// Pages by path, for the texts the shared news site does not serve.
testsupport::HttpServer& Pages() {
  static testsupport::HttpServer* pages =
      new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
        if (request.target == "/chinese") {
          return testsupport::HttpReply::Text(200, "<body><p>中文 news</p></body>");
        }
        if (request.target == "/emoji") {
          return testsupport::HttpReply::Text(200, "<body><p>smile \xf0\x9f\x98\x80</p></body>");
        }
        if (request.target.rfind("/text/", 0) == 0) {
          // "/text/BYTES": a page whose text is BYTES bytes of 'x'.
          const size_t bytes = std::stoul(request.target.substr(6));
          return testsupport::HttpReply::Text(
              200, "<body><p>" + std::string(bytes, 'x') + "</p></body>");
        }
        return testsupport::HttpReply::Text(404, "");
      });
  return *pages;
}

class SaveErrorsTest : public JobTest {
 protected:
  void TearDown() override {
    ASSERT_EQ(db_->Execute("SET GLOBAL sql_mode=DEFAULT"), "");
    ASSERT_EQ(db_->Execute("SET GLOBAL max_allowed_packet=" + std::to_string(kTestPacket)), "");
  }
  // The test server's max_allowed_packet.
  static constexpr size_t kTestPacket = size_t{64} * 1024 * 1024;
};

TEST_F(SaveErrorsTest, TooLongBriefInStrictModeDeactivatesTheRecordAsRead) {
  ASSERT_EQ(db_->Execute("SET GLOBAL sql_mode='STRICT_TRANS_TABLES'; "
                         "ALTER TABLE rental.t_news MODIFY brief VARCHAR(16) NULL"),
            "");
  // The page's text replaces "short stored" during the run; the row keeps it.
  const std::string url = SiteUrl("/long/one");
  Insert(1, url, "Pending", "short stored", "old brief");
  Insert(2, "", "Pending", LongText("two"));
  answer_ = [](const std::string& article) {
    return ChatReply(article.rfind("one", 0) == 0 ? "a brief of far more than sixteen bytes"
                                                  : "ok");
  };
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(ProgressLines(run.out),
            "finish 1 a brief of far more than sixteen bytes Activated\n"
            "save Error 1406 (22001): Data too long for column 'brief' at row 1\n"
            "finish 2 ok Activated\n");

  Row first = RowOf(1);
  EXPECT_EQ(first.status, "Deactivated");
  EXPECT_EQ(first.brief, "");
  EXPECT_FALSE(first.brief_is_null);
  EXPECT_EQ(first.content, "short stored");
  EXPECT_EQ(first.url, url);
  EXPECT_EQ(RowOf(2).status, "Activated");

  // The next run finds nothing left to do.
  chat_requests_ = 0;
  testsupport::ProcessResult again = Run();
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(chat_requests_.load(), 0);
  EXPECT_EQ(RowOf(1).status, "Deactivated");
}

TEST_F(SaveErrorsTest, TextTheColumnRefusesDeactivatesTheRecordAsRead) {
  struct Case {
    const char* column;  // the content column's character set
    const char* path;
  };
  // Four-byte characters in a utf8 (three bytes at most) column; Chinese
  // text (page text is always UTF-8) in a column that holds Latin-1 only.
  for (const Case& c : {Case{"utf8mb3", "/emoji"}, Case{"latin1", "/chinese"}}) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(db_->Execute("DELETE FROM rental.t_news; ALTER TABLE rental.t_news MODIFY content "
                           "MEDIUMTEXT CHARACTER SET " +
                           std::string(c.column) + " NULL"),
              "");
    Insert(1, Pages().Url(c.path), "Pending", "short stored");
    Insert(2, "", "Pending", LongText("two"));
    answer_ = [](const std::string&) { return ChatReply("ok"); };
    testsupport::ProcessResult run = Run();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(
        ProgressLines(run.out),
        std::regex("skip 1\nfinish 1  Deactivated\n"
                   "save Error 1366 \\(22007\\): Incorrect string value: [^\n]+ for column "
                   "`rental`\\.`t_news`\\.`content` at row 1\n"
                   "finish 2 ok Activated\n")))
        << run.out;
    Row first = RowOf(1);
    EXPECT_EQ(first.status, "Deactivated");
    EXPECT_EQ(first.content, "short stored");
    EXPECT_EQ(RowOf(2).status, "Activated");
  }
}

// A trigger refuses every update of row 5 with the SQLSTATE and message given.
TEST_F(SaveErrorsTest, TheSqlstateDecidesNotTheMessage) {
  struct Case {
    const char* sqlstate;
    const char* message;
    int save_lines;  // the second is the deactivation, refused as well
  };
  const Case cases[] = {{"22023", "refused by the table", 2},
                        {"45000", "Data too long for column 'brief' at row 1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sqlstate);
    ASSERT_EQ(db_->Execute("DELETE FROM rental.t_news; DROP TRIGGER IF EXISTS rental.refuse; "
                           "CREATE TRIGGER rental.refuse BEFORE UPDATE ON rental.t_news FOR EACH "
                           "ROW BEGIN IF OLD.id = 5 THEN SIGNAL SQLSTATE '" +
                           std::string(c.sqlstate) + "' SET MESSAGE_TEXT = \"" + c.message +
                           "\"; END IF; END"),
              "");
    Insert(5, "", "Pending", LongText("five"));
    Insert(6, "", "Pending", LongText("six"));
    answer_ = [](const std::string&) { return ChatReply("ok"); };
    testsupport::ProcessResult run = Run();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::string save_line =
        "save Error 1644 (" + std::string(c.sqlstate) + "): " + c.message + "\n";
    std::string expected = "finish 5 ok Activated\n" + save_line;
    if (c.save_lines == 2) expected += save_line;
    EXPECT_EQ(ProgressLines(run.out), expected + "finish 6 ok Activated\n");
    EXPECT_EQ(RowOf(5).status, "Pending");
    EXPECT_TRUE(RowOf(5).brief_is_null);
    EXPECT_EQ(RowOf(6).status, "Activated");
  }
}

// A save that cannot fit the server's max_allowed_packet could only fail,
// on every run. A page text too long for it is not asked about; a brief too
// long for it is not saved; either way the record leaves the queue
// "Deactivated" with what was read. A text just within it is saved.
TEST_F(SaveErrorsTest, ASaveOverTheServersPacketLimitDeactivatesTheRecordAsRead) {
  constexpr size_t kLimit = 512 * 1024;  // a brief over it is within the reply's bound
  ASSERT_EQ(db_->Execute("SET GLOBAL max_allowed_packet=" + std::to_string(kLimit)), "");
  Insert(1, Pages().Url("/text/" + std::to_string(kLimit + 1000)), "Pending", "short stored");
  Insert(2, Pages().Url("/text/" + std::to_string(kLimit - 16384)), "Pending", "");
  Insert(3, "", "Pending", LongText("three"));
  answer_ = [](const std::string& article) {
    return ChatReply(article.rfind("three", 0) == 0 ? std::string(kLimit + 10, 'b') : "ok");
  };
  testsupport::ProcessResult run = Run();
  ASSERT_EQ(db_->Execute("SET GLOBAL max_allowed_packet=" + std::to_string(kTestPacket)), "");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(ProgressLines(run.out), "finish 1  Deactivated\nfinish 2 ok Activated\nfinish 3 " +
                                        std::string(kLimit + 10, 'b') + " Activated\n");
  // The save's values are the text or the brief, and a few bytes besides.
  std::smatch over;
  const std::string err = WithoutSummary(run.err);
  ASSERT_TRUE(std::regex_match(
      err, over,
      std::regex("newsbrief: record 1: ([0-9]+) bytes over the server's max_allowed_packet of "
                 "524288\nnewsbrief: record 3: ([0-9]+) bytes over the server's "
                 "max_allowed_packet of 524288\n")))
      << err;
  EXPECT_GE(std::stoul(over[1]), 1000u);
  EXPECT_LT(std::stoul(over[1]), 1100u);
  EXPECT_GE(std::stoul(over[2]), 10u);
  EXPECT_LT(std::stoul(over[2]), 110u);
  EXPECT_EQ(chat_requests_.load(), 2);

  const Row first = RowOf(1);
  EXPECT_EQ(first.status, "Deactivated");
  EXPECT_EQ(first.content, "short stored");
  EXPECT_EQ(first.brief, "");
  const Row second = RowOf(2);
  EXPECT_EQ(second.status, "Activated");
  EXPECT_EQ(second.content, std::string(kLimit - 16384, 'x'));
  const Row third = RowOf(3);
  EXPECT_EQ(third.status, "Deactivated");
  EXPECT_EQ(third.content, LongText("three"));
  EXPECT_EQ(third.brief, "");
}

TEST_F(SaveErrorsTest, ConnectionLostMidSaveLeavesTheRecordPending) {
  Insert(1, "", "Pending", LongText("one"));
  Insert(2, "", "Pending", LongText("two"));
  answer_ = [](const std::string&) { return ChatReply("ok"); };
  // The save of record 1 waits for the row that this session holds; then its
  // connection is killed on the server.
  testsupport::MariaDbSession locker(*db_);
  ASSERT_TRUE(locker.ok()) << locker.error();
  ASSERT_EQ(locker.Execute("BEGIN; SELECT * FROM rental.t_news WHERE id=1 FOR UPDATE"), "");
  std::thread killer([] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string id = db_->QueryValue(
          "SELECT id FROM information_schema.processlist WHERE user='newsbrief' AND info LIKE "
          "'UPDATE%'");
      if (!id.empty()) {
        EXPECT_EQ(db_->Execute("KILL " + id), "");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the save never waited for the row";
  });
  testsupport::ProcessResult run = Run();
  killer.join();
  ASSERT_EQ(locker.Execute("ROLLBACK"), "");

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(ProgressLines(run.out),
            "finish 1 ok Activated\n"
            "save invalid connection; invalid connection\n"
            "finish 2 ok Activated\n");
  Row first = RowOf(1);
  EXPECT_EQ(first.status, "Pending");
  EXPECT_TRUE(first.brief_is_null);
  EXPECT_EQ(RowOf(2).status, "Activated");
}

}  // namespace
}  // namespace e2e
