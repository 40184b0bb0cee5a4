// Article mode is never worse than body text for the record: with no
// article, or one too short to brief while the body text is not, the page
// gives exactly its body text.
#include <gtest/gtest.h>

#include <string>

#include "model/content_threshold.h"
#include "page_text/get_content.h"

namespace {

std::string Text(const std::string& page, PageTextMode mode) {
  return getContent(page, "body", {}, mode);
}

TEST(ArticleFallback, BodyTextWhenNoArticleOrOneTooShort) {
  std::string links = "<ul>";
  for (int i = 0; i < 40; ++i)
    links +=
        "<li><a href=/" + std::to_string(i) + ">Story number " + std::to_string(i) + "</a></li>";
  links += "</ul>";
  const std::string paragraph =
      "<p>A short article, with a comma, a sentence and nothing much more.</p>";
  std::string long_menu = "<div>";
  for (int i = 0; i < 40; ++i) long_menu += "<a href=/" + std::to_string(i) + ">Section</a> ";
  long_menu += "</div>";
  const struct {
    const char* what;
    std::string page;
  } cases[] = {
      {"a page of links", links},
      {"an article under the threshold with a long body", long_menu + paragraph},
      {"a login wall",
       "<form><label>User</label><input><label>Password</label><input></form>" + long_menu},
  };
  for (const auto& c : cases) {
    const std::string body = Text(c.page, PageTextMode::kBody);
    ASSERT_GE(body.size(), kContentThreshold) << c.what;
    EXPECT_EQ(Text(c.page, PageTextMode::kArticle), body) << c.what;
  }
  // A short article on a short page stays the article.
  EXPECT_EQ(Text("<div><a href=/>Home</a></div>" + paragraph, PageTextMode::kArticle),
            "A short article, with a comma, a sentence and nothing much more.");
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
