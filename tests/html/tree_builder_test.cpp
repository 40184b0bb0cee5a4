// The tree builder beyond the conformance suite: the scripting option, text
// node merging, and the bounds that keep hostile pages linear while pages
// nested less than kMaxOpenElements deep keep their exact structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "html/document.h"
#include "html/parser.h"
#include "tree_dump.h"

namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::size_t Depth(const html::Node* node) {
  std::size_t depth = 0;
  for (const html::Node* p = node->parent(); p; p = p->parent()) ++depth;
  return depth;
}

struct Shape {
  long elements = 0;
  long named = 0;  // elements with the asked-for name
  std::size_t max_depth = 0;
  std::string text;
};

// Walks the whole document, keeping the depth as it goes.
Shape Measure(const html::Document& doc, std::string_view name) {
  Shape s;
  const html::Node* n = doc.root();
  std::size_t depth = 0;
  while (n != nullptr) {
    if (n->IsElement()) {
      ++s.elements;
      if (n->name() == name) ++s.named;
    }
    if (n->kind() == html::NodeKind::kText) s.text += n->data();
    s.max_depth = std::max(s.max_depth, depth);
    if (n->FirstChild()) {
      n = n->FirstChild();
      ++depth;
      continue;
    }
    while (n != nullptr && n->NextSibling() == nullptr) {
      n = n->parent();
      --depth;
    }
    if (n != nullptr) n = n->NextSibling();
  }
  return s;
}

TEST(TreeBuilder, ScriptingOptionDecidesHowNoscriptParses) {
  const char* page =
      "<head><noscript><style>s</style></noscript></head><noscript><p>x</p></noscript>";
  html::Document on = html::Parse(page, {true});
  EXPECT_EQ(DumpTree(on.root()),
            "| <html>\n"
            "|   <head>\n"
            "|     <noscript>\n"
            "|       \"<style>s</style>\"\n"
            "|   <body>\n"
            "|     <noscript>\n"
            "|       \"<p>x</p>\"\n");
  html::Document off = html::Parse(page, {false});
  EXPECT_EQ(DumpTree(off.root()),
            "| <html>\n"
            "|   <head>\n"
            "|     <noscript>\n"
            "|       <style>\n"
            "|         \"s\"\n"
            "|   <body>\n"
            "|     <noscript>\n"
            "|       <p>\n"
            "|         \"x\"\n");
}

TEST(TreeBuilder, AdjacentCharactersBecomeOneTextNode) {
  using namespace std::string_literals;
  struct Case {
    std::string page;
    const char* dump;
  };
  const Case cases[] = {
      // References, a dropped NUL and a dropped stray end tag between runs.
      {"a&amp;b\0c</x>d"s, "| <html>\n|   <head>\n|   <body>\n|     \"a&bcd\"\n"},
      // Text fostered out of a table joins the text before the table.
      {"<div>x<table>y<tr>z</table></div>",
       "| <html>\n|   <head>\n|   <body>\n|     <div>\n|       \"xyz\"\n|       <table>\n"
       "|         <tbody>\n|           <tr>\n"},
  };
  for (const Case& c : cases) {
    html::Document doc = html::Parse(c.page, {});
    EXPECT_EQ(DumpTree(doc.root()), c.dump) << c.page;
  }
}

// The selected option is copied into its select's selectedcontent, except
// into one inside the option itself (which would have to contain its own
// copy, endlessly).
TEST(TreeBuilder, SelectedOptionIsCopiedIntoSelectedcontent) {
  struct Case {
    const char* page;
    const char* dump;
  };
  const Case cases[] = {
      {"<select><button><selectedcontent></button><option>A<option selected>B</select>",
       "| <html>\n|   <head>\n|   <body>\n|     <select>\n|       <button>\n"
       "|         <selectedcontent>\n|           \"B\"\n|       <option>\n|         \"A\"\n"
       "|       <option>\n|         selected=\"\"\n|         \"B\"\n"},
      {"<select/><option><selectedcontent>x",
       "| <html>\n|   <head>\n|   <body>\n|     <select>\n|       <option>\n"
       "|         <selectedcontent>\n|           \"x\"\n"},
  };
  for (const Case& c : cases) {
    html::Document doc = html::Parse(c.page, {});
    EXPECT_EQ(DumpTree(doc.root()), c.dump) << c.page;
  }
}

// Selects nested in the options of selects: each option is copied into its
// select's selectedcontent, copies of copies, doubling per level until the
// copy budget stops them.
TEST(TreeBuilder, CopiesIntoSelectedcontentStayWithinTheBudget) {
  const std::string page =
      Repeat("<select><button><selectedcontent></button><option>x<table><td>", 40);
  html::Document doc = html::Parse(page, {});
  Shape s = Measure(doc, "selectedcontent");
  EXPECT_GE(s.named, 40);
  long bound =
      static_cast<long>(2 * page.size() + html::kMinCopyBudget + html::kMinReconstructionBudget);
  EXPECT_LE(s.elements, bound);
}

// Up to the bound, nesting is kept exactly: the deepest div holds the text at
// the depth the page asks for.
TEST(TreeBuilder, PagesNestedBelowTheBoundKeepTheirStructure) {
  // html and body take two places on the stack of open elements.
  const std::size_t kMaxDivs = html::kMaxOpenElements - 2;
  for (std::size_t divs : {std::size_t{1}, std::size_t{100}, kMaxDivs - 1, kMaxDivs}) {
    html::Document doc = html::Parse(Repeat("<div>", divs) + "leaf" + Repeat("</div>", divs), {});
    const html::Node* node = doc.body();
    for (std::size_t i = 0; i < divs; ++i) {
      ASSERT_NE(node->FirstChild(), nullptr) << divs;
      ASSERT_EQ(node->FirstChild(), node->LastChild()) << divs;
      node = node->FirstChild();
      ASSERT_EQ(node->name(), "div") << divs;
    }
    ASSERT_NE(node->FirstChild(), nullptr);
    EXPECT_EQ(node->FirstChild()->data(), "leaf") << divs;
    // Document, html and body sit above the first div.
    EXPECT_EQ(Depth(node->FirstChild()), divs + 3) << divs;
  }
}

// Deeper than the bound, further elements become siblings at the deepest
// level; nothing is lost and the closing tags still find their elements.
TEST(TreeBuilder, DeeperNestingIsFlattenedAtTheBound) {
  const std::size_t kDivs = html::kMaxOpenElements + 100;
  html::Document doc =
      html::Parse(Repeat("<div>", kDivs) + "leaf" + Repeat("</div>", kDivs) + "<p>after", {});
  Shape s = Measure(doc, "div");
  EXPECT_EQ(s.named, static_cast<long>(kDivs));
  EXPECT_LE(s.max_depth, html::kMaxOpenElements + 2);
  EXPECT_EQ(s.text, "leafafter");
  const html::Node* p = doc.body()->LastChild();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name(), "p");
}

// An element that would open on a full stack is inserted but stays empty,
// and the mode it would have started does not start: a table there takes no
// rows, and the text after it goes on in the deepest element.
TEST(TreeBuilder, ElementsOpenedOnAFullStackStayEmpty) {
  const std::size_t kDivs = html::kMaxOpenElements - 2;  // fills the stack
  html::Document doc = html::Parse(Repeat("<div>", kDivs) + "<table><tr><td>x</table>y", {});
  Shape s = Measure(doc, "table");
  EXPECT_EQ(s.named, 1);
  EXPECT_EQ(s.text, "xy");
  EXPECT_LE(s.max_depth, html::kMaxOpenElements + 1);
  EXPECT_EQ(Measure(doc, "td").named, 0);
}

// Tables, rows, cells, templates, formatting, foreign and text-only elements
// reaching the bound at every offset: each page parses (the sanitizer build
// checks every step) and stays within the bound.
TEST(TreeBuilder, StructureAtTheBoundParses) {
  const char* tails[] = {
      "<template><tr><td><a></tr>x",
      "<table><tr><td>a</td></tr></table>b",
      "<table><caption>c<colgroup><col><tbody><tr><td>d<th>e</table>f",
      "<table><template><col>x</template><tr>y</table>",
      "<template><template><td>q</template><caption>r</template>s",
      "<template><col><tbody><td><b>t</template>",
      "<b><i><u>x<p>y</b>z</i>",
      "<a><table><a><tr><a>x</table>",
      "<select><button><selectedcontent></button><option>o<option selected>p</select>",
      "<svg><g/><path/><foreignObject><p>x</svg>",
      "<math><mi/><mtext><b>m</math>",
      "</p>x</p>y",
      "<textarea>t</textarea><script>s</script><title>u</title>v",
      "<applet><object><marquee>z</marquee></object></applet>",
      "<table><input type=hidden><form><tr><td><form>f</table>",
      "<frameset><frameset><frame></frameset>",
      "<plaintext><p>x",
  };
  for (const char* tail : tails) {
    for (std::size_t depth = html::kMaxOpenElements - 14; depth <= html::kMaxOpenElements + 1;
         ++depth) {
      html::Document doc = html::Parse(Repeat("<x>", depth) + tail + "<p>end", {});
      EXPECT_LE(Measure(doc, "x").max_depth, html::kMaxOpenElements + 3) << tail << depth;
    }
  }
}

// Hostile pages, scaled down to keep the test fast: each parses, keeps every
// element the page opens and stays within the depth bound.
TEST(TreeBuilder, HostilePagesKeepTheirElements) {
  struct Case {
    const char* what;
    std::string page;
    const char* name;
    long count;
  };
  std::string distinct;
  for (int i = 0; i < 20000; ++i) distinct += "<b a" + std::to_string(i) + "=v>";
  const Case cases[] = {
      {"nested divs", Repeat("<div>", 200000), "div", 200000},
      {"divs under p and button", "<p><button>" + Repeat("<div>", 100000), "div", 100000},
      {"unclosed distinct formatting", distinct + "x", "b", 20000},
      {"nested tables", Repeat("<table><tr><td>", 20000), "table", 20000},
      {"nested svg", "<svg>" + Repeat("<g>", 100000), "g", 100000},
  };
  for (const Case& c : cases) {
    html::Document doc = html::Parse(c.page, {});
    Shape s = Measure(doc, c.name);
    EXPECT_EQ(s.named, c.count) << c.what;
    EXPECT_LE(s.max_depth, html::kMaxOpenElements + 3) << c.what;
  }
}

// Formatting elements reopened in every paragraph: each paragraph gets its
// text, and the reopened copies stop at the budget instead of growing with
// the square of the page.
TEST(TreeBuilder, ReopenedFormattingStaysWithinTheBudget) {
  constexpr int kParagraphs = 20000;
  std::string page;
  for (int i = 0; i < kParagraphs; ++i) page += "<b x=" + std::to_string(i) + "><p>t";
  html::Document doc = html::Parse(page, {});
  Shape s = Measure(doc, "p");
  EXPECT_EQ(s.named, kParagraphs);
  EXPECT_EQ(s.text, Repeat("t", kParagraphs));
  long budget = static_cast<long>(html::kMinReconstructionBudget + page.size() / 8);
  EXPECT_LE(s.elements, 3 + 2 * kParagraphs + budget);
}

TEST(TreeBuilder, HugeAttributeValuesArriveWhole) {
  std::string value(4 << 20, 'v');
  value[12345] = '"';
  html::Document doc = html::Parse("<div data-x='" + value + "' id=a>x</div>", {});
  const html::Node* div = doc.body()->FirstChild();
  ASSERT_NE(div, nullptr);
  ASSERT_NE(div->attribute("data-x"), nullptr);
  EXPECT_EQ(*div->attribute("data-x"), value);
  EXPECT_EQ(*div->attribute("id"), "a");
}

}  // namespace
