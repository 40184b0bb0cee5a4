// What is not the record's fault is no verdict on it: the job's own
// shortage of file descriptors, a save held up by another client's lock,
// and a chat service that can never answer usefully.
#include <regex>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

class ShortagesTest : public JobTest {
 protected:
  static void SetUpTestSuite() {
    JobTest::SetUpTestSuite();
    // "/big/TAG": a page with 3 MB of text, more than a pipe holds.
    big_ = new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
      return testsupport::HttpReply::Text(
          200, "<p>" + LongText(request.target.substr(5), 3 << 20) + "</p>");
    });
  }

  // Runs the job with its open-files limit (soft and hard) set to `files`.
  testsupport::ProcessResult RunWithOpenFiles(int files,
                                              const std::map<std::string, std::string>& extra) {
    testsupport::ProcessResult result = testsupport::RunProcess(
        "/bin/sh", {"-c", "ulimit -n " + std::to_string(files) + " && exec \"$0\"", JobProgram()},
        Environment(extra), std::chrono::seconds(120));
    ExpectNoSecret(result);
    return result;
  }

  static testsupport::HttpServer* big_;
};

testsupport::HttpServer* ShortagesTest::big_ = nullptr;

// Sixty-four records in flight with room for a few descriptors only: the
// fetches (by address, and by name, whose lookup needs descriptors too),
// chat requests and page texts that found none leave their records
// "Pending", saying why; none is deactivated for it.
TEST_F(ShortagesTest, RunningOutOfDescriptorsDeactivatesNothing) {
  for (int64_t id = 1; id <= 64; ++id) {
    std::string url = SiteUrl("/long/" + Tag("p", id));
    if (id % 4 == 1) url = std::regex_replace(url, std::regex("127\\.0\\.0\\.1"), "localhost");
    Insert(id, url, "Pending", id % 2 ? "" : LongText(Tag("s", id)));
  }
  testsupport::ProcessResult run = RunWithOpenFiles(24, {{"NEWSBRIEF_CONCURRENCY", "64"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_GT(Count(run.out + run.err, "Too many open files"), 0) << run.out;
  EXPECT_EQ(Count(run.out, "Deactivated"), 0) << run.out;
  int activated = 0, pending = 0;
  for (const Row& row : Rows()) {
    EXPECT_NE(row.status, "Deactivated") << row.id;
    activated += row.status == "Activated";
    pending += row.status == "Pending";
  }
  EXPECT_EQ(activated + pending, 64);
  EXPECT_GT(activated, 0);
  // A later run with room for all finishes the rest.
  testsupport::ProcessResult again = Run({{"NEWSBRIEF_CONCURRENCY", "64"}});
  EXPECT_EQ(again.exit_status, 0);
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// The head record's save waits 8 s on a row lock while the pages of 3 MB
// text behind it are extracted under a 5 s limit: the children are read
// meanwhile, and none runs out of time.
TEST_F(ShortagesTest, ASaveHeldByALockChargesNoPageTextBound) {
  for (int64_t id = 1; id <= 30; ++id) Insert(id, big_->Url("/big/" + Tag("b", id)), "Pending", "");
  testsupport::MariaDbSession editor(*db_);
  ASSERT_TRUE(editor.ok()) << editor.error();
  ASSERT_EQ(editor.Execute("BEGIN; SELECT * FROM rental.t_news WHERE id = 1 FOR UPDATE"), "");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::seconds(8));
    editor.Execute("ROLLBACK");
  });
  testsupport::ProcessResult run =
      Run({{"NEWSBRIEF_CONCURRENCY", "8"}, {"NEWSBRIEF_PAGE_TEXT_WALL_SECONDS", "5"}});
  release.join();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSummary(run.err), "");
  EXPECT_GE(run.elapsed, std::chrono::seconds(8));
  for (const Row& row : Rows()) EXPECT_EQ(row.status, "Activated") << row.id;
}

// A wrong key is asked about three times, not once per record; a rate
// limit, which may pass, does not end the asking.
TEST_F(ShortagesTest, ThreeRefusalsInARowEndTheAskingButRateLimitsDoNot) {
  struct Case {
    int status;
    int asked;
  };
  for (const Case& c : {Case{401, 3}, Case{429, 6}}) {
    SCOPED_TRACE(c.status);
    SetUp();
    {
      std::lock_guard<std::mutex> lock(answer_mutex_);
      answer_ = [status = c.status](const std::string&) {
        return ChatError(status, "Incorrect API key provided");
      };
    }
    for (int64_t id = 1; id <= 6; ++id) Insert(id, "", "Pending", LongText(Tag("t", id)));
    testsupport::ProcessResult run = Run();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(chat_requests_.load(), c.asked);
    const bool ends = c.asked < 6;
    EXPECT_EQ(Count(run.err, "no more records are asked"), ends ? 1 : 0) << run.err;
    EXPECT_EQ(Count(run.out, "finish"), c.asked);
    for (const Row& row : Rows()) {
      EXPECT_EQ(row.status, "Pending");
      // Those never asked about are untouched.
      EXPECT_EQ(row.brief_is_null, row.id > c.asked) << row.id;
    }
    if (ends) {
      EXPECT_NE(run.err.find("newsbrief: 6 records: 0 activated, 0 deactivated, 3 left pending, 0 "
                             "not saved, 3 not finished (the chat service failed the same way 3 "
                             "times), "),
                std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
}  // namespace e2e
