// What the html5lib suite cannot show: raw bytes that are not valid UTF-8,
// token views across the text-then-tag pairs, the tree builder's state
// switches, and tags with many attributes.
#include "html/tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Tokens as one readable line each; character runs merged.
std::vector<std::string> Tokens(std::string_view input) {
  html::Tokenizer tokenizer(input);
  std::vector<std::string> out;
  for (;;) {
    const html::Token& t = tokenizer.Next();
    switch (t.type) {
      case html::TokenType::kCharacters:
        if (!out.empty() && out.back().starts_with("T:")) {
          out.back().append(t.data);
        } else {
          out.push_back("T:" + std::string(t.data));
        }
        break;
      case html::TokenType::kStartTag: {
        std::string s(1, '<');
        s.append(t.name);
        for (const html::Attribute& a : t.attributes) {
          s.append(1, ' ').append(a.name).append(1, '=').append(a.value);
        }
        out.push_back(s + (t.self_closing ? "/>" : ">"));
        break;
      }
      case html::TokenType::kEndTag:
        out.push_back("</" + std::string(t.name) + ">");
        break;
      case html::TokenType::kComment:
        out.push_back("C:" + std::string(t.data));
        break;
      case html::TokenType::kDoctype:
        out.push_back("D:" + std::string(t.name));
        break;
      case html::TokenType::kEndOfFile:
        return out;
    }
  }
}

using Lines = std::vector<std::string>;

TEST(Tokenizer, BytesThatAreNotUtf8PassThroughUnchanged) {
  const std::string latin1 = "caf\xE9 <b t='\xFF\xFE'>\x80&amp;\xC3</b>";
  EXPECT_EQ(Tokens(latin1), (Lines{"T:caf\xE9 ", "<b t=\xFF\xFE>", "T:\x80&\xC3", "</b>"}));
}

TEST(Tokenizer, LongRunsStopAtEveryMarkupByte) {
  // Text is scanned in blocks; the byte that ends a run may sit anywhere in
  // one, after bytes of any value.
  for (size_t n = 0; n < 40; ++n) {
    const std::string run(n, static_cast<char>(n % 2 ? '\xE4' : 'x'));
    const std::string input = run + "&lt;<i a=\"" + run + "&amp;\">" + run + std::string(1, '\0');
    EXPECT_EQ(Tokens(input),
              (Lines{"T:" + run + "<", "<i a=" + run + "&>", "T:" + run + std::string(1, '\0')}))
        << n;
  }
}

TEST(Tokenizer, ByteOrderMarkIsText) {
  EXPECT_EQ(Tokens("\xEF\xBB\xBF<html>"), (Lines{"T:\xEF\xBB\xBF", "<html>"}));
}

TEST(Tokenizer, LineEndsBecomeLfEverywhere) {
  EXPECT_EQ(Tokens("a\r\nb\rc\r\r\n<p title='x\r\ny'>\r<!--\r-->"),
            (Lines{"T:a\nb\nc\n\n", "<p title=x\ny>", "T:\n", "C:\n"}));
  // A reference for CR is not a line end: it stays.
  EXPECT_EQ(Tokens("a&#13;\n"), (Lines{"T:a\r\n"}));
}

TEST(Tokenizer, NulIsKeptInDataAndReplacedElsewhere) {
  const std::string input("a\0<x\0 y\0='\0'><!--\0-->", 21);
  EXPECT_EQ(Tokens(input), (Lines{std::string("T:a\0", 4),
                                  "<x\xEF\xBF\xBD y\xEF\xBF\xBD=\xEF\xBF\xBD>", "C:\xEF\xBF\xBD"}));
}

TEST(Tokenizer, TextBeforeATagStaysValidWhileTheTagIsRead) {
  // Text spilled into the buffer (a reference) and text left in the input.
  for (std::string_view input : {"x &lt; y<b>", "plain<b>"}) {
    html::Tokenizer tokenizer(input);
    const html::Token& text = tokenizer.Next();
    ASSERT_EQ(text.type, html::TokenType::kCharacters);
    const std::string copy(text.data);
    const html::Token& tag = tokenizer.Next();
    EXPECT_EQ(tag.type, html::TokenType::kStartTag);
    EXPECT_EQ(tag.name, "b");
    EXPECT_EQ(tokenizer.Next().type, html::TokenType::kEndOfFile);
    EXPECT_EQ(tokenizer.Next().type, html::TokenType::kEndOfFile);
    EXPECT_FALSE(copy.empty());
  }
}

TEST(Tokenizer, TreeBuilderSwitchesStatesBetweenTokens) {
  html::Tokenizer tokenizer("<script>if (a<b) x='</p>';</script><svg><![CDATA[<i>]]></svg>");
  std::vector<std::string> seen;
  for (;;) {
    const html::Token& t = tokenizer.Next();
    if (t.type == html::TokenType::kEndOfFile) break;
    if (t.type == html::TokenType::kStartTag && t.name == "script") {
      tokenizer.SetState(html::Tokenizer::State::kScriptData);
      tokenizer.SetLastStartTag("script");
    }
    if (t.type == html::TokenType::kStartTag && t.name == "svg") tokenizer.SetCdataAllowed(true);
    seen.push_back(std::string(t.type == html::TokenType::kCharacters ? t.data : t.name));
  }
  EXPECT_EQ(seen, (Lines{"script", "if (a<b) x='</p>';", "script", "svg", "<i>", "svg"}));
}

TEST(Tokenizer, LaterDuplicateAttributesAreDroppedOnLongTags) {
  // Beyond a handful of attributes the duplicate check changes method.
  for (int count : {3, 40}) {
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) {
      tag.append(" a").append(std::to_string(i)).append(1, '=').append(std::to_string(i));
    }
    tag += " a1=late A0=late>";
    html::Tokenizer tokenizer(tag);
    const html::Token& t = tokenizer.Next();
    ASSERT_EQ(t.attributes.size(), static_cast<size_t>(count)) << count;
    EXPECT_EQ(t.attributes[0].value, "0");
    EXPECT_EQ(t.attributes[1].value, "1");
    EXPECT_EQ(t.attributes.back().name, std::string("a").append(std::to_string(count - 1)));
  }
}

TEST(Tokenizer, LegacyReferencesInAttributesFollowTheNextCharacter) {
  EXPECT_EQ(Tokens("<a href='?x=1&copy=2&copy;&copy3&copy'>&copy3"),
            (Lines{"<a href=?x=1&copy=2\xC2\xA9&copy3\xC2\xA9>",
                   "T:\xC2\xA9"
                   "3"}));
}

TEST(Tokenizer, FirstOfRepeatedAttributeNamesWinsOnEveryPath) {
  // Plain tags take the fast path; a reference, a NUL or an odd byte sends
  // the same tag through the states. Names are compared once lowered, and a
  // dropped attribute's value leaves nothing behind in the next one.
  const struct {
    std::string_view input;
    std::string_view tag;
  } cases[] = {
      {"<p a=1 b=2 a=3 A=4>", "<p a=1 b=2>"},
      {"<p Ab=1 aB=2 ab=3>", "<p ab=1>"},
      {"<p a=&amp; a=2 b=3>", "<p a=& b=3>"},
      {"<p a=1 a=\"x&amp;y\" b=2>", "<p a=1 b=2>"},
      {"<p a b=\"&lt;\" a=\"2\" B c>", "<p a= b=< c=>"},
      {"<p a=1 a='2'/>", "<p a=1/>"},
      {"<p a=1 =x =y a=2>", "<p a=1 =x=y>"},
      {std::string_view("<p a\0=1 a\0=2>", 14), "<p a\xEF\xBF\xBD=1>"},
  };
  for (const auto& c : cases) {
    const Lines tokens = Tokens(std::string(c.input));
    ASSERT_FALSE(tokens.empty()) << c.input;
    EXPECT_EQ(tokens[0], c.tag) << c.input;
  }
}

TEST(Tokenizer, RepeatedNamesAreDroppedOnTagsWithManyAttributes) {
  // Thousands of attributes, every name given three times, with references
  // so that the states read them: the first value of each name stays, in
  // source order.
  const int names = 3000;
  std::string tag = "<p";
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < names; ++i) {
      tag.append(round == 1 ? " N" : " n").append(std::to_string(i)).append("=\"");
      tag.append(std::to_string(round)).append("&amp;\"");
    }
  }
  tag += ">";
  html::Tokenizer tokenizer(tag);
  const html::Token& t = tokenizer.Next();
  ASSERT_EQ(t.attributes.size(), static_cast<size_t>(names));
  for (int i = 0; i < names; ++i) {
    EXPECT_EQ(t.attributes[i].name, std::string("n").append(std::to_string(i)));
    EXPECT_EQ(t.attributes[i].value, "0&");
  }
}

}  // namespace
