// Article mode is never worse than body text for the record: with no
// article, or one too short to brief, the page gives what a reader sees of
// it; when that is too short to brief while the body text is not, the body
// text. The same when the search for the article runs out of time or of
// memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/child_task.h"
#include "model/content_threshold.h"
#include "page_text/get_content.h"

namespace {

std::string Text(const std::string& page, PageTextMode mode, const PageTextTime& time = {}) {
  return getContent(page, "body", {}, mode, time);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Prose that scores as a paragraph.
const std::string kParagraph =
    "<p>The council met on Monday, and the bridge, closed since May, opens again. Work went "
    "on through the summer, at night too.</p>";

TEST(ArticleFallback, TheVisibleTextWhenNoArticleOrOneTooShort) {
  std::string links = "<ul>";
  std::string link_lines;
  for (int i = 0; i < 40; ++i) {
    const std::string story = "Story number " + std::to_string(i);
    links += "<li><a href=/" + std::to_string(i) + ">" + story + "</a></li>";
    link_lines += (i ? "\n" : "") + story;
  }
  links += "</ul>";
  const std::string paragraph =
      "<p>A short article, with a comma, a sentence and nothing much more.</p>";
  const std::string long_menu = "<div>" + Repeat("<a href=/s>Section</a> ", 40) + "</div>";
  const std::string menu_line = Repeat("Section ", 40).substr(0, 8 * 40 - 1);
  const struct {
    const char* what;
    std::string page;
    std::string text;
  } cases[] = {
      {"a page of links, a line per item", links, link_lines},
      {"an article under the threshold with a long body", long_menu + paragraph,
       menu_line + "\nA short article, with a comma, a sentence and nothing much more."},
      {"a login wall",
       "<form><label>User</label><input><label>Password</label><input></form>" + long_menu,
       "UserPassword\n" + menu_line},
      {"a style, a title and hidden copies inside the body are not seen",
       links + "<style>p { color: red }</style><title>Page title</title>"
               "<template><p>Template text</p></template><div hidden>Hidden copy</div>"
               "<div style=\"display: none\">Undisplayed copy</div><script>var s;</script>",
       link_lines},
  };
  for (const auto& c : cases) {
    ASSERT_GE(Text(c.page, PageTextMode::kBody).size(), kContentThreshold) << c.what;
    EXPECT_EQ(Text(c.page, PageTextMode::kArticle), c.text) << c.what;
  }
  // Body mode keeps what the body holds, a style's rules included.
  EXPECT_NE(Text(cases[3].page, PageTextMode::kBody).find("p { color: red }"), std::string::npos);
  // A short article on a short page stays the article.
  EXPECT_EQ(Text("<div><a href=/>Home</a></div>" + paragraph, PageTextMode::kArticle),
            "A short article, with a comma, a sentence and nothing much more.");
}

TEST(ArticleFallback, TheBodyTextWhenTooLittleIsSeen) {
  // A page that shows its text by script: all of it hidden at first.
  const std::string page =
      "<div><a href=/>Home</a></div><div style=display:none>" + Repeat(kParagraph, 4) + "</div>";
  const std::string body = Text(page, PageTextMode::kBody);
  ASSERT_GE(body.size(), kContentThreshold);
  EXPECT_EQ(Text(page, PageTextMode::kArticle), body);
}

TEST(ArticleFallback, TheVisibleTextWhenTheSearchRunsOutOfTime) {
  // A page whose parse alone takes longer than the time given: the search
  // gives way at once, and the page is what a reader sees of it.
  std::string paragraphs;
  for (int i = 0; i < 20000; ++i) {
    paragraphs +=
        "<p>The council met on Monday, and the bridge, closed since May, opens again. "
        "This is paragraph " +
        std::to_string(i) + ".</p>";
  }
  const std::string page =
      "<div><a href=/>Home</a> <a href=/b>Business</a></div><article>" + paragraphs + "</article>";
  const std::string article = Text(page, PageTextMode::kArticle);
  ASSERT_EQ(article.find("Home"), std::string::npos);
  const std::string in_time =
      Text(page, PageTextMode::kArticle, PageTextTime{std::chrono::milliseconds(1), {}});
  EXPECT_EQ(in_time.rfind("Home Business\nThe council met on Monday", 0), 0u)
      << in_time.substr(0, 100);
  EXPECT_EQ(in_time.size(), article.size() + std::string("Home Business\n").size());
  EXPECT_EQ(Text(page, PageTextMode::kArticle, PageTextTime{{}, std::chrono::milliseconds(1)}),
            in_time);
}

// A page of links that the article search needs more memory for than body
// mode needs: under the least memory limit that body mode passes (to a
// quarter), article mode passes too, with the page's visible text.
TEST(ArticleFallback, NoMemoryLimitThatBodyModePassesFailsArticleMode) {
  if (!base::MemoryLimitApplies()) GTEST_SKIP() << "no memory limit in this build";
  const std::string page = Repeat("<a href=x>w, </a>", 300000);
  const auto run = [&page](PageTextMode mode, size_t memory) {
    base::ChildLimits limits;
    limits.memory_bytes = memory;
    return base::ChildTask::Run([&page, mode] { return Text(page, mode); }, limits);
  };
  size_t memory = size_t{4} << 20;
  while (!run(PageTextMode::kBody, memory)) {
    memory += memory / 4;
    ASSERT_LT(memory, size_t{4} << 30);
  }
  const base::Result<std::string> article = run(PageTextMode::kArticle, memory);
  ASSERT_TRUE(article) << article.error().text << " at " << (memory >> 20) << " MiB";
  EXPECT_EQ(article->rfind("w, w, w,", 0), 0u);
}

TEST(ArticleFallback, PagesInLegacyEncodingsAreDecodedFirst) {
  // "新闻。" in GBK, declared by a meta element.
  const std::string page =
      "<meta charset=gbk><article><p>\xD0\xC2\xCE\xC5\xA3\xAC\xD0\xC2\xCE\xC5\xA1\xA3"
      "\xD0\xC2\xCE\xC5\xA3\xAC\xD0\xC2\xCE\xC5\xA1\xA3\xD0\xC2\xCE\xC5\xA3\xAC\xD0\xC2\xCE\xC5"
      "\xA1\xA3\xD0\xC2\xCE\xC5\xA3\xAC\xD0\xC2\xCE\xC5\xA1\xA3\xD0\xC2\xCE\xC5\xA1\xA3</p>"
      "</article>";
  EXPECT_EQ(Text(page, PageTextMode::kArticle).rfind("新闻，新闻。", 0), 0u)
      << Text(page, PageTextMode::kArticle);
}

}  // namespace
