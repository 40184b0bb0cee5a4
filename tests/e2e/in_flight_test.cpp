// Several records in progress at once (NEWSBRIEF_CONCURRENCY): a site and a
// chat service whose answers take longer for some records than for others,
// so that records finish out of order; what the user and the database see
// must be what the one-by-one run gives.
#include <regex>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Articles are tagged "KIND-DELAY-ID": the chat stand-in waits DELAY
// milliseconds, then answers as KIND says. Other articles get a brief at once.
testsupport::HttpReply AnswerByTag(const std::string& article) {
  static const std::regex kTag("([a-z]+)-([0-9]+)-([0-9]+) .*");
  std::smatch match;
  if (!std::regex_match(article, match, kTag)) return ChatReply("概要 " + article.substr(0, 9));
  const std::string kind = match[1], id = match[3];
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(match[2])));
  if (kind == "empty") return ChatReply("");
  if (kind == "lines") return ChatReply("第一行 " + id + "\n第二行\n");
  if (kind == "busy") return ChatError(503, "The engine is currently overloaded");
  if (kind == "refused") return ChatError(400, "This model's maximum context length is exceeded");
  return ChatReply("概要 " + id);
}

std::string Tagged(const std::string& kind, int delay, int id) {
  return kind + "-" + std::to_string(delay) + "-" + std::to_string(id);
}

class InFlightTest : public JobTest {
 protected:
  // Every kind of record, with latencies that differ from record to record.
  void InsertMixedBatch() {
    const char* kinds[] = {"brief", "empty", "lines", "busy", "refused"};
    for (int id = 1; id <= 30; ++id) {
      const int delay = (id * 37) % 5 * 60;  // 0 to 240 ms
      switch (id % 6) {
        case 0:
          Insert(id, "", "Pending", LongText(Tagged(kinds[id % 5], delay, id)));
          break;
        case 1:
          Insert(id, "http://127.0.0.1:1/gone", "Pending", "short");
          break;
        case 2:
          Insert(id, SiteUrl("/short"), "Pending", std::nullopt);
          break;
        case 3:
          Insert(id, SiteUrl("/slow/" + std::to_string(delay) + "/" + Tagged("brief", 0, id)),
                 "Pending", "");
          break;
        case 4:
          Insert(id,
                 SiteUrl("/slow/" + std::to_string(240 - delay) + "/" +
                         Tagged(kinds[(id / 6) % 5], delay, id)),
                 "Pending", "x");
          break;
        case 5:
          Insert(id, SiteUrl("/missing"), "Pending", "");
          break;
      }
    }
  }
};

TEST_F(InFlightTest, EightAtOnceGiveTheOneByOneOutputAndRows) {
  answer_ = AnswerByTag;
  InsertMixedBatch();
  testsupport::ProcessResult alone = Run();
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  const std::vector<Row> alone_rows = Rows();

  SetUp();
  answer_ = AnswerByTag;
  InsertMixedBatch();
  testsupport::ProcessResult together = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  ASSERT_EQ(together.exit_status, 0) << together.err;
  // The one thing that may differ: the time a refused connect took.
  auto untimed_cause = [](const std::string& out) {
    return std::regex_replace(WithoutSlowEntries(out), std::regex(" after [0-9]+ ms: "),
                              " after some ms: ");
  };
  EXPECT_EQ(untimed_cause(together.out), untimed_cause(alone.out));
  // Apart from the time taken, the summary is the same too.
  auto untimed = [](const std::string& err) {
    return std::regex_replace(err, std::regex("[0-9.]+ s\n"), "");
  };
  EXPECT_EQ(untimed(together.err), untimed(alone.err));

  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), alone_rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(rows[i].id, alone_rows[i].id);
    EXPECT_EQ(rows[i].brief, alone_rows[i].brief);
    EXPECT_EQ(rows[i].status, alone_rows[i].status);
    EXPECT_EQ(rows[i].content, alone_rows[i].content);
  }
  EXPECT_EQ(Count(WithoutSlowEntries(together.out), "\nfinish "), 30);
}

// Whom a chat failure is about decides the row: the service's failure leaves
// it Pending with the text its page gave, a refused request is Deactivated.
TEST_F(InFlightTest, AFailingServiceLeavesRecordsPendingARefusalDeactivates) {
  answer_ = AnswerByTag;
  Insert(1, SiteUrl("/slow/0/" + Tagged("busy", 0, 1)), "Pending", "");
  Insert(2, "", "Pending", LongText(Tagged("busy", 50, 2)));
  Insert(3, SiteUrl("/slow/0/" + Tagged("refused", 0, 3)), "Pending", "");
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(run.exit_status, 0);
  const std::string busy =
      "ChatCompletion error: error, status code: 503, message: The engine is currently "
      "overloaded\n";
  EXPECT_EQ(WithoutSlowEntries(run.out),
            busy + "finish 1  Pending\n" + busy + "finish 2  Pending\n" +
                "ChatCompletion error: error, status code: 400, message: This model's maximum "
                "context length is exceeded\nfinish 3  Deactivated\n");
  EXPECT_NE(run.err.find("newsbrief: 3 records: 0 activated, 1 deactivated, 2 left pending, 0 "
                         "not saved, "),
            std::string::npos)
      << run.err;
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].status, "Pending");
  EXPECT_EQ(rows[0].brief, "");
  EXPECT_EQ(rows[0].content, LongText(Tagged("busy", 0, 1)));
  EXPECT_EQ(rows[1].status, "Pending");
  EXPECT_EQ(rows[1].content, LongText(Tagged("busy", 50, 2)));
  EXPECT_EQ(rows[2].status, "Deactivated");
  EXPECT_EQ(rows[2].content, LongText(Tagged("refused", 0, 3)));

  // The next run asks again from the stored text, without fetching the page.
  answer_ = nullptr;
  const size_t fetches = site_->Requests().size();
  testsupport::ProcessResult again = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(site_->Requests().size(), fetches);
  EXPECT_EQ(RowOf(1).status, "Activated");
  EXPECT_EQ(RowOf(2).status, "Activated");
}

// The chat service down for a whole run: nothing gets a verdict, and a later
// run with the service back finishes every record.
TEST_F(InFlightTest, ChatServiceDownThenBack) {
  answer_ = [](const std::string&) { return ChatError(500, "The server had an error"); };
  for (int id = 1; id <= 12; ++id) {
    if (id % 3 == 0) {
      Insert(id, SiteUrl("/slow/" + std::to_string(id * 10) + "/" + Tagged("x", 0, id)), "Pending",
             "");
    } else {
      Insert(id, "", "Pending", LongText(Tag("d", id)));
    }
  }
  testsupport::ProcessResult down = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(down.exit_status, 0);
  std::string expected;
  for (int id = 1; id <= 12; ++id) {
    expected +=
        "ChatCompletion error: error, status code: 500, message: The server had an "
        "error\nfinish " +
        std::to_string(id) + "  Pending\n";
  }
  EXPECT_EQ(WithoutSlowEntries(down.out), expected);
  for (const Row& row : Rows()) {
    EXPECT_EQ(row.status, "Pending") << row.id;
    EXPECT_GE(row.content.size(), 300u) << row.id;
  }

  answer_ = nullptr;
  testsupport::ProcessResult back = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(back.exit_status, 0);
  EXPECT_EQ(Count(WithoutSlowEntries(back.out), " Activated\n"), 12) << back.out;
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// The database killed while records are in flight: every record is saved
// with its outcome or still Pending, each unsaved one says so, and the next
// run finishes the rest.
TEST_F(InFlightTest, DatabaseKilledWithRecordsInFlight) {
  for (int id = 1; id <= 16; ++id) Insert(id, "", "Pending", LongText(Tag("k", id)));
  answer_ = [](const std::string& article) {
    const int id = std::stoi(article.substr(1, article.find(' ') - 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(id % 4 * 30));
    if (id == 6) db_->Kill9();
    return ChatReply("ok");
  };
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::string out = WithoutSlowEntries(run.out);
  EXPECT_EQ(Count(out, "finish "), 16) << out;

  ASSERT_TRUE(RestartDatabase()) << db_->error();
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 16u);
  int pending = 0;
  for (const Row& row : rows) {
    EXPECT_TRUE(row.status == "Pending" || (row.status == "Activated" && row.brief == "ok"))
        << row.id << " " << row.status;
    if (row.status == "Pending") ++pending;
  }
  // Saves go in record order: once one failed, none after it took effect.
  EXPECT_GT(pending, 0);
  EXPECT_EQ(Count(out, "\nsave "), pending) << out;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1].status == "Pending") {
      EXPECT_EQ(rows[i].status, "Pending") << rows[i].id;
    }
  }

  answer_ = nullptr;
  testsupport::ProcessResult again = Run({{"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(Count(WithoutSlowEntries(again.out), "finish "), pending) << again.out;
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

}  // namespace
}  // namespace e2e
