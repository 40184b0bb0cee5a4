// newsbrief --dry-run: the pass up to the chat requests, with the lines a run
// prints for the records it would not ask, "dry-run ID BYTES" for the others,
// no chat request and no row written.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

class DryRunTest : public JobTest {
 protected:
  testsupport::ProcessResult DryRun(const std::map<std::string, std::string>& extra = {}) {
    testsupport::ProcessResult result = testsupport::RunProcess(
        JobProgram(), {"--dry-run"}, Environment(extra), std::chrono::seconds(120));
    ExpectNoSecret(result);
    return result;
  }

  void InsertBatch() {
    Insert(1, SiteUrl("/long/never-fetched"), "Pending", LongText("stored", 5000));
    Insert(2, SiteUrl("/long/fetched"), "Pending", "short");
    Insert(3, SiteUrl("/short"), "Pending", "");
    Insert(4, SiteUrl("/missing"), "Pending", "kept");
    Insert(5, SiteUrl("/r/2"), "Pending", std::nullopt);
    Insert(6, SiteUrl("/long/done"), "Activated", "old", "a brief");
  }
};

// The bytes a real run's prompts carried, by the tag their article starts with.
std::map<std::string, size_t> Sent(const std::vector<std::string>& articles) {
  std::map<std::string, size_t> sent;
  for (const std::string& article : articles)
    sent[article.substr(0, article.find(' '))] = article.size();
  return sent;
}

TEST_F(DryRunTest, PrintsWhatWouldBeAskedAndSendsAndWritesNothing) {
  for (const std::string bound : {"", "1000"}) {
    SetUp();
    InsertBatch();
    const std::vector<Row> before = Rows();
    std::map<std::string, std::string> extra;
    if (!bound.empty()) extra["NEWSBRIEF_CHAT_MAX_INPUT_BYTES"] = bound;
    testsupport::ProcessResult dry = DryRun(extra);
    ASSERT_EQ(dry.exit_status, 0) << dry.out << dry.err;
    EXPECT_EQ(chat_requests_, 0) << "bound " << bound;

    // Rows as they were, the short content of record 2 not replaced either.
    const std::vector<Row> after = Rows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].status, before[i].status) << after[i].id;
      EXPECT_EQ(after[i].content, before[i].content) << after[i].id;
      EXPECT_EQ(after[i].brief, before[i].brief) << after[i].id;
      EXPECT_EQ(after[i].brief_is_null, before[i].brief_is_null) << after[i].id;
    }

    // The same records through a real run: the bytes its prompts carry are
    // those the dry run named.
    std::vector<std::string> articles;
    {
      std::lock_guard<std::mutex> lock(answer_mutex_);
      answer_ = [&articles](const std::string& article) {
        articles.push_back(article);
        return ChatReply("brief");
      };
    }
    testsupport::ProcessResult real = Run(extra);
    ASSERT_EQ(real.exit_status, 0) << real.err;
    std::map<std::string, size_t> sent = Sent(articles);
    ASSERT_EQ(sent.size(), 3u);
    if (!bound.empty()) {
      for (const auto& [tag, bytes] : sent) EXPECT_LE(bytes, 1000u) << tag;
    }

    const std::vector<std::string> lines = Lines(WithoutSlowEntries(dry.out));
    ASSERT_EQ(lines.size(), 5u) << dry.out;
    EXPECT_EQ(lines[0], "dry-run 1 " + std::to_string(sent["stored"]));
    EXPECT_EQ(lines[1], "dry-run 2 " + std::to_string(sent["fetched"]));
    EXPECT_EQ(lines[2], "skip 3");
    EXPECT_EQ(lines[3].rfind("get Html false Get \"" + SiteUrl("/missing") + "\": ", 0), 0u)
        << lines[3];
    EXPECT_EQ(lines[4], "dry-run 5 " + std::to_string(sent["redirected"]));
    EXPECT_EQ(Count(dry.out, "finish"), 0);

    const size_t total = sent["stored"] + sent["fetched"] + sent["redirected"];
    const std::regex summary("newsbrief: dry run: 5 records: 3 would be asked \\(" +
                             std::to_string(total) +
                             " bytes\\), 1 skipped, 1 not fetched, [0-9]+\\.[0-9] s\n");
    EXPECT_TRUE(std::regex_match(dry.err, summary)) << dry.err;
  }
}

TEST_F(DryRunTest, EmptyQueue) {
  Insert(1, SiteUrl("/long/a"), "Deactivated", "x");
  testsupport::ProcessResult dry = DryRun();
  EXPECT_EQ(dry.exit_status, 0);
  EXPECT_EQ(WithoutSlowEntries(dry.out), "");
  EXPECT_TRUE(std::regex_match(
      dry.err, std::regex("newsbrief: dry run: 0 records: 0 would be asked \\(0 bytes\\), 0 "
                          "skipped, 0 not fetched, [0-9]+\\.[0-9] s\n")))
      << dry.err;
}

}  // namespace
}  // namespace e2e
