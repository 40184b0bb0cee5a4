// The measures the scoring reads: characters and sentence marks, class and
// id words, inline styles that hide.
#include <gtest/gtest.h>

#include <string>

#include "article/article_text.h"
#include "article/class_words.h"
#include "article/date_lines.h"
#include "article/hidden.h"
#include "article/text_measure.h"

namespace {

// White space of either width adds nothing, while a sentence mark counts both as a character and
// as punctuation: "Hello, world." is 13 bytes, less one space gives 12 characters, 2 of them
// marks.
TEST(TextMeasure, CharactersNotBytesAndPunctuationOfBothWidths) {
  struct Case {
    std::string text;
    std::uint32_t chars, punctuation;
  };
  // A hex escape takes in every hex digit after it, so a literal is split where a letter such as b
  // or c follows one.
  const Case cases[] = {
      {"", 0, 0},
      {"  \t\n ", 0, 0},
      {"Hello, world.", 12, 2},
      {"新闻，今天。好！吗？是；、", 13, 6},
      {"a\xC2\xA0"
       "b\xE3\x80\x80"
       "c",
       3, 0},               // no-break and ideographic spaces
      {"\xFF\x80x", 2, 0},  // a bad lead byte counts, a stray continuation not
      {"？", 1, 1},
  };
  for (const Case& c : cases) {
    const article::TextMeasure m = article::Measure(c.text);
    EXPECT_EQ(m.chars, c.chars) << c.text;
    EXPECT_EQ(m.punctuation, c.punctuation) << c.text;
  }
}

TEST(ClassWords, BothWays) {
  struct Case {
    const char* names;
    int sign;
  };
  // Words that pull both ways can cancel out, as in main-nav. The letters "ad" inside head or
  // download must not weigh, yet commentlist counts though its words run together.
  const Case cases[] = {
      {"entry-content", 1},
      {"article__body", 1},
      {"正文", 1},
      {"post", 1},
      {"main-nav", 0},
      {"nav", -1},
      {"site-footer", -1},
      {"commentlist", -1},
      {"socialShareBar", -1},
      {"cookie_banner", -1},
      {"related-posts", -1},
      {"sidebar widget", -1},
      {"ad", -1},
      {"head", 0},
      {"download", 0},
      {"SUBSCRIBE-box", -1},
      {"", 0},
      {"x-ad-slot", -1},
      {"cta-banner", -1},
      {"btn btn--primary", -1},
      {"wp-block-button", -1},
      {"buttons", 0},
  };
  for (const Case& c : cases) {
    const int weight = article::NameWeight(c.names);
    // Reduces the weight to 1, 0 or -1, so the weights can be retuned without touching the table
    // as long as their signs hold.
    EXPECT_EQ((weight > 0) - (weight < 0), c.sign) << c.names << " weighs " << weight;
  }
}

TEST(DateLines, DatesOfEachForm) {
  struct Case {
    const char* text;
    bool date;
  };
  // A month name with a year is enough without a day, but it must be a whole word: "Mayor" is not
  // "May". Numbers alone need a four-digit year, which 12-34-56 lacks.
  const Case cases[] = {
      {"2022-02-13 04:22", true},
      {"19/12/2025", true},
      {"2025.1.5", true},
      {"2024\xE5\xB9\xB4", true},  // 2024年
      {"Dec 19, 2025", true},
      {"Updated: Sept 3 2024", true},
      {"March 2025", true},
      {"Route 2025", false},
      {"12-34-56", false},
      {"1-2-3", false},
      {"Mayor 2025", false},
      {"3/4 of 2025", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(article::HoldsDate(c.text), c.date) << c.text;
}

TEST(TextMeasure, APageWithoutSentenceMarksHoldsNoArticle) {
  EXPECT_FALSE(article::MayHoldArticle(""));
  EXPECT_FALSE(article::MayHoldArticle("<div><div><a href=#>x</a><i>y<p>z"));
  EXPECT_TRUE(article::MayHoldArticle("<a href=a.html>x</a>"));  // in markup is enough
  // No ASCII mark stands in this text or the next, so the wide mark alone has to be found.
  EXPECT_TRUE(article::MayHoldArticle("<p>\xE6\x96\xB0\xE9\x97\xBB\xE3\x80\x82"));  // 新闻。
  EXPECT_TRUE(article::MayHoldArticle("<p>a\xEF\xBC\x8C"));                         // a，
}

TEST(HiddenContent, InlineStylesThatHide) {
  struct Case {
    const char* style;
    bool hides;
  };
  // Property names match whole, in either case: --display and content-visibility only end like
  // names that hide.
  const Case cases[] = {
      {"display:none", true},
      {"DISPLAY : None", true},
      {"color:red;display:none", true},
      {"visibility: hidden", true},
      {"display:block", false},
      {"--display:none", false},
      {"content-visibility:hidden", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(article::StyleHides(c.style), c.hides) << c.style;
}

}  // namespace
