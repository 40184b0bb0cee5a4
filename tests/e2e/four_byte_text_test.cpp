// Characters of four bytes in UTF-8 (many emoji) on a utf8mb4 table survive a
// run byte for byte with the default connection character set: in stored
// content and url, in a fetched page's text and in the brief. A connection
// that cannot carry them is refused before anything is read.
#include "e2e/job_fixture.h"

namespace e2e {
namespace {

const std::string kGrin = "\xf0\x9f\x98\x80";   // U+1F600
const std::string kGlobe = "\xf0\x9f\x8c\x8f";  // U+1F30F
const std::string kHan = "\xe4\xb8\xad";        // a three-byte one beside them

std::string PageText(size_t bytes) { return LongText(kGlobe + " page " + kHan + kGrin, bytes); }

testsupport::HttpServer& Pages() {
  static testsupport::HttpServer* pages =
      new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
        if (request.target == "/long") {
          return testsupport::HttpReply::Text(200, "<body><p>" + PageText(400) + "</p></body>");
        }
        if (request.target == "/short") {
          return testsupport::HttpReply::Text(200, "<body><p>" + PageText(40) + "</p></body>");
        }
        return testsupport::HttpReply::Text(404, "");
      });
  return *pages;
}

TEST_F(JobTest, FourByteCharactersSurviveByteForByte) {
  const std::string stored = LongText(kGrin + " stored " + kHan);
  const std::string stored_url = "http://127.0.0.1:1/" + kGrin + "?q=" + kGlobe;
  Insert(1, stored_url, "Pending", stored);
  Insert(2, Pages().Url("/long"), "Pending", "short " + kGrin);
  Insert(3, Pages().Url("/short"), "Pending", "tiny");
  std::vector<std::string> articles;
  std::mutex articles_mutex;
  answer_ = [&](const std::string& article) {
    std::lock_guard<std::mutex> lock(articles_mutex);
    articles.push_back(article);
    return ChatReply("brief " + kGrin + std::to_string(articles.size()));
  };

  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out), "finish 1 brief " + kGrin +
                                             "1 Activated\nfinish 2 brief " + kGrin +
                                             "2 Activated\nskip 3\nfinish 3  Deactivated\n");
  // The generator was asked with the texts as stored and as extracted.
  EXPECT_EQ(articles, (std::vector<std::string>{stored, PageText(400)}));

  Row first = RowOf(1);
  EXPECT_EQ(first.url, stored_url);
  EXPECT_EQ(first.content, stored);
  EXPECT_EQ(first.brief, "brief " + kGrin + "1");
  Row second = RowOf(2);
  EXPECT_EQ(second.content, PageText(400));
  EXPECT_EQ(second.brief, "brief " + kGrin + "2");
  EXPECT_EQ(second.status, "Activated");
  Row third = RowOf(3);
  EXPECT_EQ(third.content, PageText(40));
  EXPECT_EQ(third.status, "Deactivated");
}

// A connection in utf8 (three bytes at most) would read the emoji as "?" and
// the save would store them so, in text the run never replaced: the job
// refuses to start instead, and touches nothing.
TEST_F(JobTest, Utf8ConnectionOverFourByteTextIsRefusedAtStartUp) {
  const std::string stored = LongText(kGrin + " stored " + kHan);
  const std::string stored_url = "http://127.0.0.1:1/" + kGrin;
  Insert(1, stored_url, "Pending", stored);
  Insert(2, Pages().Url("/long"), "Pending", "short " + kGrin);

  testsupport::ProcessResult run = Run({{"NEWSBRIEF_DB_CHARSET", "utf8"}});
  EXPECT_EQ(run.exit_status, 2);
  const std::string error =
      "the connection's character set utf8mb3 cannot hold all text of column `t_news`.`url` "
      "(utf8mb4), so saves would write back changed text the job never replaced; connect with a "
      "character set that holds utf8mb4, such as utf8mb4";
  EXPECT_EQ(run.err.rfind("panic: " + error + "\n\n", 0), 0u) << run.err;
  EXPECT_NE(run.out.find("failed to initialize database, got error " + error), std::string::npos)
      << run.out;
  EXPECT_EQ(chat_requests_.load(), 0);

  Row first = RowOf(1);
  EXPECT_EQ(first.url, stored_url);
  EXPECT_EQ(first.content, stored);
  EXPECT_EQ(first.status, "Pending");
  EXPECT_TRUE(first.brief_is_null);
  Row second = RowOf(2);
  EXPECT_EQ(second.content, "short " + kGrin);
  EXPECT_EQ(second.status, "Pending");
}

}  // namespace
}  // namespace e2e
