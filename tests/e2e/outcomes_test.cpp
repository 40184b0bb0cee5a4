// build/newsbrief against a real database, news site and chat service: what
// each kind of record prints and how it ends up in the table.
#include <regex>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Each expected line is a regular expression for the whole line.
void ExpectLines(const std::string& out, const std::vector<std::string>& expected) {
  // Slow-statement entries are removed first, since they appear only when the database is slow and
  // would shift the lines that follow.
  std::vector<std::string> lines = Lines(WithoutSlowEntries(out));
  // The loop runs to the longer of the two lists, so surplus output is checked as well: with three
  // lines printed and two expected, the third is matched against "<nothing more>".
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    std::string got = i < lines.size() ? lines[i] : "<missing>";
    std::string want = i < expected.size() ? expected[i] : "<nothing more>";
    EXPECT_TRUE(std::regex_match(got, std::regex(want)))
        << "line " << i + 1 << "\n  got:  " << got << "\n  want: " << want << "\nwhole output:\n"
        << out;
  }
}

std::string Quoted(const std::string& text) {
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, kSpecial, R"(\$&)");
}

TEST_F(JobTest, EveryKindOfRecordEndsRight) {
  // The reply is chosen by how the article begins; rfind with position 0 is a prefix test. So
  // "empty" also catches the text served for "/long/empty-page", and record 16 gets an empty reply
  // just as record 2 does.
  answer_ = [](const std::string& article) {
    if (article.rfind("empty", 0) == 0) return ChatReply("");
    if (article.rfind("lines", 0) == 0) return ChatReply("第一行\n第二行\n");
    if (article.rfind("spaces", 0) == 0) return ChatReply("  ");
    if (article.rfind("unauthorized", 0) == 0) return ChatError(401, "Incorrect API key provided");
    if (article.rfind("limited", 0) == 0) return ChatError(429, "Rate limit reached");
    if (article.rfind("gateway", 0) == 0) {
      return testsupport::HttpReply::Text(502, "<html><body>Bad Gateway</body></html>");
    }
    // The brief carries the article's first word, which ties it to the text that was sent: an
    // article starting "stored " gives "概要：stored".
    return ChatReply("概要：" + article.substr(0, article.find(' ')));
  };
  const std::string unreachable = "http://127.0.0.1:1/article";
  Insert(1, "", "Pending", LongText("stored"));                     // A
  Insert(2, "", "Pending", LongText("empty"), std::string("old"));  // B
  Insert(3, unreachable, "Pending", "short");                       // C
  Insert(4, SiteUrl("/short"), "Pending", std::nullopt);            // D
  Insert(5, SiteUrl("/long/fetched"), "Pending", "");               // E
  Insert(6, SiteUrl("/long/unauthorized"), "Pending", "x");         // the service's failure
  Insert(7, "", "Pending", LongText("lines"));
  Insert(8, "", "Pending", LongText("spaces"));
  Insert(9, "", "Pending", LongText("limited"));
  Insert(10, "", "Pending", LongText("gateway"));
  Insert(11, SiteUrl("/r/3"), "Pending", "");
  Insert(12, SiteUrl("/gzip"), "Pending", "");
  Insert(13, SiteUrl("/missing"), "Pending", "kept as stored");
  // Records 14 and 15 are not "Pending", so the run must pass them over: the summary counts 14
  // records, not 16, and no output line names them.
  Insert(14, SiteUrl("/long/done"), "Activated", "", std::string("kept"));
  Insert(15, SiteUrl("/long/done"), "Deactivated", "");
  Insert(16, SiteUrl("/long/empty-page"), "Pending", "");  // F

  testsupport::ProcessResult run = Run();
  // Failed pages and chat requests do not change the exit status; they show only in the output and
  // the counts. Activated are 1, 5, 7, 8, 11 and 12, deactivated 2, 3, 4, 13 and 16, pending 6, 9
  // and 10.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Standard error has the operator's summary line only.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("newsbrief: 14 records: 6 activated, 5 deactivated, 3 left pending, "
                          "0 not saved, [0-9]+\\.[0-9] s\n")))
      << run.err;
  // The brief is printed as received between two spaces. An empty one leaves two spaces, record
  // 8's two-space brief makes four, and record 7's two newlines spread its entry over three lines.
  ExpectLines(
      run.out,
      {
          "finish 1 概要：stored Activated",
          "finish 2  Deactivated",
          "get Html false Get \"" + Quoted(unreachable) + "\": .+",
          "finish 3  Deactivated",
          "skip 4",
          "finish 4  Deactivated",
          "finish 5 概要：fetched Activated",
          "ChatCompletion error: error, status code: 401, message: Incorrect API key provided",
          "finish 6  Pending",
          "finish 7 第一行",
          "第二行",
          " Activated",
          "finish 8    Activated",
          "ChatCompletion error: error, status code: 429, message: Rate limit reached",
          "finish 9  Pending",
          "ChatCompletion error: error, status code: 502, message: .+",
          "finish 10  Pending",
          "finish 11 概要：redirected Activated",
          "finish 12 概要：gzip Activated",
          "get Html false Get \"" + Quoted(SiteUrl("/missing")) + "\": status 404 Not Found",
          "finish 13  Deactivated",
          "finish 16  Deactivated",
      });

  struct Expected {
    int64_t id;
    std::string brief, status, content;
  };
  // A fetched text is saved even when the chat request then fails, as record 6 shows, while a
  // failed fetch keeps the stored text, as in 3 and 13.
  const std::vector<Expected> expected = {
      {1, "概要：stored", "Activated", LongText("stored")},
      {2, "", "Deactivated", LongText("empty")},
      {3, "", "Deactivated", "short"},
      {4, "", "Deactivated", "tiny"},
      {5, "概要：fetched", "Activated", LongText("fetched")},
      {6, "", "Pending", LongText("unauthorized")},
      {7, "第一行\n第二行\n", "Activated", LongText("lines")},
      {8, "  ", "Activated", LongText("spaces")},
      {9, "", "Pending", LongText("limited")},
      {10, "", "Pending", LongText("gateway")},
      {11, "概要：redirected", "Activated", LongText("redirected")},
      {12, "概要：gzip", "Activated", LongText("gzip")},
      {13, "", "Deactivated", "kept as stored"},
      {14, "kept", "Activated", ""},
      {15, "", "Deactivated", ""},
      {16, "", "Deactivated", LongText("empty-page")},
  };
  std::vector<Row> rows = Rows();
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].brief, expected[i].brief);
    // Processed records end with an empty brief rather than NULL, even those left pending; only 14
    // and 15, which the run does not touch, are exempt.
    EXPECT_FALSE(rows[i].brief_is_null && rows[i].id != 14 && rows[i].id != 15);
    EXPECT_EQ(rows[i].status, expected[i].status);
    EXPECT_EQ(rows[i].content, expected[i].content);
  }
  EXPECT_EQ(rows[2].url, unreachable);
  EXPECT_EQ(db_->QueryValue("SELECT COUNT(*) FROM rental.t_news WHERE created_at <> 'then'"), "0");
}

TEST_F(JobTest, OneHundredPerRunLowestIdFirst) {
  // Inserted from the highest id down, so that insertion order cannot pass for id order.
  for (int id = 150; id >= 1; --id) Insert(id, "", "Pending", LongText(Tag("n", id)));

  testsupport::ProcessResult first = Run();
  EXPECT_EQ(first.exit_status, 0);
  std::string expected;
  for (int id = 1; id <= 100; ++id) {
    expected += "finish " + std::to_string(id) + " brief of " +
                std::to_string(LongText(Tag("n", id)).size()) + " bytes Activated\n";
  }
  EXPECT_EQ(WithoutSlowEntries(first.out), expected);
  EXPECT_EQ(db_->QueryValue("SELECT COUNT(*) FROM rental.t_news WHERE status = 'Pending'"), "50");
  EXPECT_EQ(db_->QueryValue("SELECT MIN(id) FROM rental.t_news WHERE status = 'Pending'"), "101");

  testsupport::ProcessResult second = Run();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(std::count(second.out.begin(), second.out.end(), '\n'), 50);
  EXPECT_EQ(db_->QueryValue("SELECT COUNT(*) FROM rental.t_news WHERE status = 'Activated'"),
            "150");

  // With nothing pending the run prints nothing and still succeeds. The request count covers the
  // three runs together: one per record.
  testsupport::ProcessResult third = Run();
  EXPECT_EQ(third.exit_status, 0);
  EXPECT_EQ(third.out, "");
  EXPECT_EQ(chat_requests_.load(), 150);
}

// A table the saves cannot write: each failure is logged with the line of the
// pass that saved, the statement with its values, then the "save" line.
TEST_F(JobTest, FailedSaveIsLoggedAndLeavesTheRowPending) {
  Insert(1, SiteUrl("/short"), "Pending", std::nullopt);
  // The column is dropped after the insert, which supplies a content value. The run still reads
  // the record and first fails at the save.
  ASSERT_EQ(db_->Execute("ALTER TABLE rental.t_news DROP COLUMN content"), "");
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0);
  // The server's wording of where the column is missing varies by version.
  const std::string error = R"((Error 1054 \(42S22\): Unknown column 'content' in '[^']+'))";
  const std::string statement =
      "UPDATE `t_news` SET `url`='" + SiteUrl("/short") +
      "',`brief`='',`status`='Deactivated',`content`='tiny' WHERE `id` = 1";
  // The parentheses around the error text form the pattern's only group, as those inside it are
  // escaped. \1 therefore requires the "save" line to repeat exactly the error logged above it.
  const std::regex expected(
      "skip 1\nfinish 1  Deactivated\n"
      R"(\r\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \x1b\[31;1msrc/pass/pass\.cpp:\d+ \x1b\[35;1m)" +
      error + R"(\n\x1b\[0m\x1b\[33m\[\d+\.\d{3}ms\] \x1b\[34;1m\[rows:0\]\x1b\[0m )" +
      Quoted(statement) + "\nsave \\1\n");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
  // Status and content go in one UPDATE, so when it fails the new status is lost with it.
  EXPECT_EQ(db_->QueryValue("SELECT status FROM rental.t_news WHERE id = 1"), "Pending");
}

}  // namespace
}  // namespace e2e
