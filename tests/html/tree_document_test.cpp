// The document tree's reading and editing operations, on parsed pages and on
// trees built by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/document.h"
#include "html/parser.h"
#include "tree_dump.h"

namespace {

// Element names and text in document order under `root`.
std::vector<std::string> Walk(const html::Node* root) {
  std::vector<std::string> seen;
  // Starting at the node after `root` leaves `root` itself out of the list: walking the ul gives
  // li and "c", not ul. Passing `root` again as the limit ends the loop with null once its subtree
  // is done.
  for (const html::Node* n = html::NextInTree(root, root); n; n = html::NextInTree(n, root)) {
    if (n->IsElement()) seen.emplace_back(n->name());
    // The added quotes tell text from elements, so `<b>b</b>` is listed as b and then "b" in
    // quotes. Comments and doctypes leave no entry.
    if (n->kind() == html::NodeKind::kText) seen.push_back('"' + std::string(n->data()) + '"');
  }
  return seen;
}

// Unlike Walk, the search begins with `root` itself, so `root` is returned if its own name
// matches. The first match in document order wins, and null means there is none. Names are
// compared exactly, including case.
html::Node* FindElement(html::Node* root, std::string_view name) {
  for (html::Node* n = root; n; n = html::NextInTree(n, root)) {
    if (n->IsElement() && n->name() == name) return n;
  }
  return nullptr;
}

TEST(TreeDocument, WalksTheDocumentInOrder) {
  // The page names neither html, head nor body, yet all three are expected. The li has no end tag;
  // `</ul>` closes it, so "d" is listed after the list.
  html::Document doc = html::Parse("<p>a<b>b</b></p><ul><li>c</ul>d", {});
  EXPECT_EQ(Walk(doc.root()), (std::vector<std::string>{"html", "head", "body", "p", "\"a\"", "b",
                                                        "\"b\"", "ul", "li", "\"c\"", "\"d\""}));
  // Within a subtree the walk stops at its end.
  EXPECT_EQ(Walk(FindElement(doc.root(), "ul")), (std::vector<std::string>{"li", "\"c\""}));
}

TEST(TreeDocument, SkippingChildrenStepsOverTheSubtree) {
  html::Document doc = html::Parse("<div><p>x</p></div><span>y</span>", {});
  html::Node* body = doc.body();
  html::Node* div = FindElement(body, "div");
  // A plain NextInTree from the div would go down to the p; this step passes over p and "x" and
  // lands on the span.
  const html::Node* next = html::NextInTreeSkippingChildren(div, body);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name(), "span");
  // The span's only content is the skipped "y", and nothing follows it inside `body`, so the limit
  // turns the step into null.
  EXPECT_EQ(html::NextInTreeSkippingChildren(FindElement(body, "span"), body), nullptr);
}

TEST(TreeDocument, RemovingANodeTakesItsSubtreeAndRelinksSiblings) {
  struct Case {
    const char* remove;
    std::vector<std::string> left;
  };
  // Each row removes a child from a different position, since a first, middle or last child leaves
  // different links to repair. The texts 2, 1, 3 differ from the source order, so a wrong order
  // shows up in the list.
  const Case cases[] = {
      {"i", {"b", "\"1\"", "u", "\"3\""}},  // first child
      {"b", {"i", "\"2\"", "u", "\"3\""}},  // middle child
      {"u", {"i", "\"2\"", "b", "\"1\""}},  // last child
  };
  for (const Case& c : cases) {
    html::Document doc = html::Parse("<div><i>2</i><b>1</b><u>3</u></div>", {});
    html::Node* div = FindElement(doc.root(), "div");
    html::Node* gone = FindElement(div, c.remove);
    // Remove detaches the node without ending its life: `gone` is still read below, and its text
    // child is still attached.
    doc.Remove(gone);
    EXPECT_EQ(Walk(div), c.left) << c.remove;
    EXPECT_EQ(gone->parent(), nullptr);
    EXPECT_EQ(gone->NextSibling(), nullptr);
    EXPECT_EQ(gone->PreviousSibling(), nullptr);
    // The removed subtree stays whole and readable.
    ASSERT_NE(gone->FirstChild(), nullptr);
    EXPECT_EQ(gone->FirstChild()->kind(), html::NodeKind::kText);
    // Removing again, or removing the document node, changes nothing.
    doc.Remove(gone);
    doc.Remove(doc.root());
    EXPECT_EQ(Walk(div), c.left) << c.remove;
  }
}

TEST(TreeDocument, BodyIsTheHtmlElementsBodyChild) {
  struct Case {
    const char* page;
    bool has_body;
  };
  // Even an empty page gets an html element and a body. The frameset page gets html but no body,
  // so body() must return null there and not the frameset.
  const Case cases[] = {
      {"", true},
      {"just text", true},
      {"<html><head><title>t</title></head><body><p>x</body></html>", true},
      {"<frameset><frame></frameset>", false},
  };
  for (const Case& c : cases) {
    html::Document doc = html::Parse(c.page, {});
    ASSERT_NE(doc.DocumentElement(), nullptr) << c.page;
    EXPECT_EQ(doc.DocumentElement()->name(), "html");
    html::Node* body = doc.body();
    EXPECT_EQ(body != nullptr, c.has_body) << c.page;
    // The frameset row gets here with a null body, so the parent check has to be conditional.
    if (body) {
      EXPECT_EQ(body->parent(), doc.DocumentElement());
    }
  }
}

TEST(TreeDocument, ElementsCarryNamespaceAndAdjustedNames) {
  html::Document doc = html::Parse(
      "<p ID=x class=y><svg viewbox='0 0 1 1'><foreignobject><b>in</b></foreignobject>"
      "<a xlink:href=#h></a></svg><math definitionurl=u></math>",
      {});
  html::Node* p = FindElement(doc.root(), "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ns(), html::Namespace::kHtml);
  EXPECT_EQ(p->tag(), html::Tag::kP);
  ASSERT_NE(p->attribute("id"), nullptr);
  EXPECT_EQ(*p->attribute("id"), "x");
  EXPECT_EQ(p->attribute("missing"), nullptr);

  html::Node* svg = FindElement(doc.root(), "svg");
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(svg->ns(), html::Namespace::kSvg);
  // The count is asserted before indexing, because reading element 0 of an empty list would be
  // undefined.
  ASSERT_EQ(svg->attributes().size(), 1u);
  EXPECT_EQ(svg->attributes()[0].name, "viewBox");

  // The page writes foreignobject in lower case, but the tree holds the adjusted SVG spelling.
  // FindElement compares exactly, so the search must use that form.
  html::Node* fo = FindElement(doc.root(), "foreignObject");
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(fo->tag(), html::Tag::kForeignObject);
  html::Node* b = FindElement(fo, "b");
  ASSERT_NE(b, nullptr);
  // HTML content inside foreignObject goes back to the HTML namespace, although svg is an
  // ancestor.
  EXPECT_EQ(b->ns(), html::Namespace::kHtml);

  // This a comes after foreignObject has closed, directly under svg, so it is an SVG element and
  // not an HTML link.
  html::Node* a = FindElement(svg, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ns(), html::Namespace::kSvg);
  ASSERT_EQ(a->attributes().size(), 1u);
  // The source name `xlink:href` is split: the prefix becomes the attribute's namespace and the
  // name keeps just href.
  EXPECT_EQ(a->attributes()[0].ns, html::AttrNamespace::kXlink);
  EXPECT_EQ(a->attributes()[0].name, "href");

  html::Node* math = FindElement(doc.root(), "math");
  ASSERT_NE(math, nullptr);
  EXPECT_EQ(math->ns(), html::Namespace::kMathml);
  EXPECT_EQ(math->attributes()[0].name, "definitionURL");
}

TEST(TreeDocument, TemplateContentsAreOutsideTheWalk) {
  html::Document doc = html::Parse("<body><template><p>inside</p></template>after", {});
  html::Node* templ = FindElement(doc.root(), "template");
  ASSERT_NE(templ, nullptr);
  // Template contents hang from TemplateContent(), not from the element's child list, so the
  // element looks empty here and the body walk goes straight on to "after".
  EXPECT_EQ(templ->FirstChild(), nullptr);
  ASSERT_NE(templ->TemplateContent(), nullptr);
  EXPECT_EQ(Walk(templ->TemplateContent()), (std::vector<std::string>{"p", "\"inside\""}));
  EXPECT_EQ(Walk(doc.body()), (std::vector<std::string>{"template", "\"after\""}));
}

TEST(TreeDocument, MovingADocumentKeepsItsNodes) {
  html::Document first = html::Parse("<p>kept</p>", {});
  html::Node* p = FindElement(first.root(), "p");
  html::Document second = std::move(first);
  EXPECT_EQ(first.root(), nullptr);  // NOLINT: the moved-from state is documented
  EXPECT_EQ(first.body(), nullptr);
  // This compares addresses, not contents: the move must hand over the nodes where they are, so
  // pointers taken earlier stay valid.
  EXPECT_EQ(FindElement(second.root(), "p"), p);
  // Parsing again reuses freed memory without disturbing the live document.
  { html::Document other = html::Parse(std::string(100000, 'x'), {}); }
  // `other` was destroyed at the end of its block, before this parse begins, while `second` is
  // still alive and is walked afterwards.
  html::Document third = html::Parse("<i>new</i>", {});
  EXPECT_EQ(Walk(second.body()), (std::vector<std::string>{"p", "\"kept\""}));
  EXPECT_EQ(Walk(third.body()), (std::vector<std::string>{"i", "\"new\""}));
}

TEST(TreeDocument, TextAppendsGrowOneNode) {
  html::Document doc;
  html::Node* text = doc.CreateText("a");
  std::string expected = "a";
  for (int i = 0; i < 1000; ++i) {
    // Lengths cycle through 1 to 7 and letters through b to u: i = 0 adds "b", i = 6 adds seven h,
    // i = 20 starts again at b with seven letters. The node ends up with 3998 characters, so it
    // has to outgrow its storage along the way.
    std::string more(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('b' + i % 20));
    doc.AppendText(text, more);
    expected += more;
  }
  EXPECT_EQ(text->data(), expected);
}

// A copy shares its original's text until one of them grows; each then sees
// only its own appends.
TEST(TreeDocument, CopiedTextGrowsApartFromItsOriginal) {
  html::Document doc;
  html::Node* original = doc.CreateText("ab");
  doc.AppendText(original, "c");  // leaves spare capacity behind "abc"
  html::Node* copy = doc.CloneCharacterData(original);
  doc.AppendText(original, "d");
  // Both nodes read "abc" when the copy is made. If "e" were written where the original has just
  // put its "d", the original would read "abce". The later "f" checks that the original still
  // continues from its own end.
  doc.AppendText(copy, "e");
  doc.AppendText(original, "f");
  EXPECT_EQ(original->data(), "abcdf");
  EXPECT_EQ(copy->data(), "abce");
  html::Node* comment = doc.CloneCharacterData(doc.CreateComment("note"));
  EXPECT_EQ(comment->kind(), html::NodeKind::kComment);
  EXPECT_EQ(comment->data(), "note");
  EXPECT_EQ(comment->name(), "");
}

// A tree far deeper than any parse builds is still walked, dumped and freed
// without recursion (a stack overflow here would crash the test).
TEST(TreeDocument, HandBuiltMillionDeepTreeNeedsNoRecursion) {
  constexpr int kDepth = 1000000;
  // Held by pointer so that reset() at the end runs the destructor inside the test body.
  auto doc = std::make_unique<html::Document>();
  html::Node* parent = doc->root();
  for (int i = 0; i < kDepth; ++i) {
    html::Node* div = doc->CreateElement(html::Namespace::kHtml, html::Tag::kDiv, "div", {});
    // Appending by hand bypasses the parser, which would flatten nesting at kMaxOpenElements.
    doc->Append(parent, div);
    parent = div;
  }
  doc->Append(parent, doc->CreateText("leaf"));
  long elements = 0;
  const html::Node* last = nullptr;
  for (const html::Node* n = doc->root(); n; n = html::NextInTree(n, doc->root())) {
    if (n->IsElement()) ++elements;
    // The tree is a single chain, so the last node visited must be the text at the bottom.
    last = n;
  }
  EXPECT_EQ(elements, kDepth);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->data(), "leaf");
  doc.reset();
}

TEST(TreeDocument, DumpsInTheConformanceFormat) {
  html::Document doc = html::Parse(
      "<!DOCTYPE html><!--c--><p b=2 a=1>x</p><svg xlink:href=h></svg><template>t</template>", {});
  // Attributes are dumped sorted by name, so `b=2 a=1` comes out with a first. Foreign elements
  // and attributes show their namespace before the name, and template contents sit under a content
  // line of their own.
  EXPECT_EQ(DumpTree(doc.root()),
            "| <!DOCTYPE html>\n"
            "| <!-- c -->\n"
            "| <html>\n"
            "|   <head>\n"
            "|   <body>\n"
            "|     <p>\n"
            "|       a=\"1\"\n"
            "|       b=\"2\"\n"
            "|       \"x\"\n"
            "|     <svg svg>\n"
            "|       xlink href=\"h\"\n"
            "|     <template>\n"
            "|       content\n"
            "|         \"t\"\n");
}

}  // namespace
