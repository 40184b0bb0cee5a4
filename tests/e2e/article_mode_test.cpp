// build/newsbrief with NEWSBRIEF_PAGE_TEXT_MODE=article: the stored content
// and the prompt are the page's article, or its body text when the page has
// none that can be told apart.
#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Both the served page and the expected text are built from this array, so the two can't drift
// apart when a paragraph is edited.
constexpr const char* kArticleParagraphs[] = {
    "The harbour bridge reopened on Monday, three weeks after a barge struck one of its piers, "
    "and the first buses crossed it shortly after six in the morning.",
    "Engineers replaced two damaged bearings and checked every cable, the city said; traffic "
    "will still be limited to two lanes until the repairs to the deck are finished in spring.",
    "Ferry services that ran extra crossings during the closure return to their usual "
    "timetable on Wednesday.",
};

// Surrounds the article with a menu, a cookie notice, share links, reader comments and a footer.
// The comments are sentences with commas too, so dropping blocks of links alone would not leave
// just the article.
std::string NewsPage() {
  std::string page =
      "<html><head><title>Bridge reopens</title></head><body>"
      "<nav class=\"menu\"><a href=\"/\">Home</a> | <a href=\"/local\">Local</a> | "
      "<a href=\"/transport\">Transport</a></nav>"
      "<div id=\"cookie-banner\">We use cookies. <a href=\"/ok\">Accept</a></div>"
      "<article><h1>Harbour bridge reopens</h1>";
  for (const char* paragraph : kArticleParagraphs) page += std::string("<p>") + paragraph + "</p>";
  page +=
      "<div class=\"share\"><a href=\"/s/tw\">Tweet</a> <a href=\"/s/fb\">Share</a></div>"
      "</article>"
      "<section class=\"comments\"><h3>12 comments</h3>"
      "<p>First! This bridge has been a mess for years, hasn't it, everyone knows that.</p>"
      "<p>Took the ferry all three weeks, it was lovely, honestly, no complaints from me.</p>"
      "</section>"
      "<footer>Copyright 2026 The Harbour Post. All rights reserved.</footer></body></html>";
  return page;
}

// Nothing but links: no block reads as an article.
std::string LinkListPage() {
  std::string page = "<html><body><ul>";
  // The items run from 0 to 39, so finding "Story number 39" in the stored text shows that the
  // list was kept to its end.
  for (int i = 0; i < 40; ++i) {
    page += "<li><a href=\"/story/" + std::to_string(i) + "\">Story number " + std::to_string(i) +
            "</a></li>";
  }
  return page + "</ul></body></html>";
}

class ArticleModeTest : public JobTest {
 protected:
  // Hides the base class's static function of the same name. GoogleTest calls just this one, so
  // the base set-up has to be called by hand.
  static void SetUpTestSuite() {
    JobTest::SetUpTestSuite();
    pages_ = new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
      // Any target but /links gets the news page, always with status 200.
      if (request.target == "/links") return testsupport::HttpReply::Text(200, LinkListPage());
      return testsupport::HttpReply::Text(200, NewsPage());
    });
  }
  static testsupport::HttpServer* pages_;
};

testsupport::HttpServer* ArticleModeTest::pages_ = nullptr;

TEST_F(ArticleModeTest, StoresAndSendsTheArticleOfAPage) {
  std::vector<std::string> prompts;
  {
    std::lock_guard<std::mutex> lock(answer_mutex_);
    // The handler keeps a reference to the local vector, so it is set under the mutex and taken
    // out again below before the vector is read. A failing ASSERT after that point can't leave a
    // handler that refers to a dead local.
    answer_ = [&prompts](const std::string& article) {
      prompts.push_back(article);
      return ChatReply("brief");
    };
  }
  Insert(1, pages_->Url("/news"), "Pending", "");
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_PAGE_TEXT_MODE", "article"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The heading and the paragraphs are joined by single line feeds, with none at the end. Since
  // the comparison is for equality, a leftover menu entry, share link or reader comment would fail
  // it.
  std::string article = "Harbour bridge reopens";
  for (const char* paragraph : kArticleParagraphs) article += std::string("\n") + paragraph;
  const Row row = RowOf(1);
  EXPECT_EQ(row.content, article);
  EXPECT_EQ(row.status, "Activated");
  {
    std::lock_guard<std::mutex> lock(answer_mutex_);
    answer_ = nullptr;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], article);
  }

  // The default is the body text, menus and comments and all.
  ASSERT_EQ(db_->Execute("UPDATE rental.t_news SET status = 'Pending', content = '' WHERE id = 1"),
            "");
  // The update emptied the content along with the status, so the text checked below must come from
  // a new fetch and not from the article stored by the first run.
  run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string body = RowOf(1).content;
  EXPECT_EQ(body.rfind("Home | Local | Transport", 0), 0u) << body;
  EXPECT_NE(body.find("First! This bridge"), std::string::npos) << body;
}

TEST_F(ArticleModeTest, APageWithNoArticleGivesItsVisibleText) {
  Insert(1, pages_->Url("/links"), "Pending", "");
  Insert(2, pages_->Url("/links"), "Pending", "");
  EXPECT_EQ(
      Run({{"NEWSBRIEF_PAGE_TEXT_MODE", "article"}, {"NEWSBRIEF_CONCURRENCY", "1"}}).exit_status,
      0);
  const std::string article_mode = RowOf(1).content;
  EXPECT_EQ(RowOf(1).status, "Activated");
  ASSERT_EQ(db_->Execute("UPDATE rental.t_news SET status = 'Pending', content = '' WHERE id = 1"),
            "");
  EXPECT_EQ(Run({{"NEWSBRIEF_PAGE_TEXT_MODE", "body"}}).exit_status, 0);
  const std::string body_mode = RowOf(1).content;
  // The same text, a line per item of the list where the body text runs on.
  EXPECT_NE(article_mode.find("Story number 38\nStory number 39"), std::string::npos)
      << article_mode;
  std::string joined = article_mode;
  std::erase(joined, '\n');
  std::string body_joined = body_mode;
  std::erase(body_joined, '\n');
  EXPECT_EQ(joined, body_joined);
  EXPECT_EQ(RowOf(1).status, "Activated");
}

// Mode names are case-sensitive: "Article" is refused before a record is touched, so the run ends
// with status 2, prints nothing on standard output and leaves the record Pending.
TEST_F(ArticleModeTest, AnUnknownModeStopsTheStart) {
  Insert(1, pages_->Url("/news"), "Pending", "");
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_PAGE_TEXT_MODE", "Article"}});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err.rfind("panic: NEWSBRIEF_PAGE_TEXT_MODE=\"Article\": neither article nor body", 0), 0u)
      << run.err;
  EXPECT_EQ(RowOf(1).status, "Pending");
}

}  // namespace
}  // namespace e2e
