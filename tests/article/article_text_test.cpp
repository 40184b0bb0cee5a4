// The article of small pages, one per signal: what each keeps and drops.
#include "article/article_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/parser.h"

namespace {

// Prose that scores as a paragraph: a few sentences with commas.
std::string Prose(const std::string& tag) {
  // The tag leads the text, so "One opens" finds one paragraph among others with the same words.
  // Tags on one page must differ, because a repeated paragraph is written only once. After the tag
  // come 123 bytes with four commas: Prose("One") is 126 bytes long, a figure the lengths in the
  // widening test rest on.
  return tag +
         " opens the paragraph, which goes on for a while, as articles do. It has a "
         "second sentence, with a comma too, and ends here.";
}

std::string P(const std::string& tag) { return "<p>" + Prose(tag) + "</p>"; }

// A list of `count` links, each titled `title` and its number.
std::string Links(const std::string& title, int count) {
  // Numbers run from 0 to count - 1, so six links titled "part" are looked for as "part 0" to
  // "part 5". Each link fills a paragraph inside its item, so these paragraph elements hold link
  // text and no prose.
  std::string list = "<ul>";
  for (int i = 0; i < count; ++i) {
    list += "<li><p><a href=/" + std::to_string(i) + ">" + title + " " + std::to_string(i) +
            "</a></p></li>";
  }
  return list + "</ul>";
}

std::string Article(const std::string& text) {
  // No length is passed, so the text comes back without the widening that a second argument asks
  // for. The parsed document is a temporary, destroyed once the result is made, so each call
  // covers parsing, extraction and teardown.
  return article::ArticleText(html::Parse(text, html::ParseOptions{}));
}

// A row of the table test. Both lists hold substrings matched byte for byte, case included, so an
// entry is spelt as the output has it, with white space collapsed. An entry that spans two lines
// needs the line feed in it, as the row on the headline shows.
struct Case {
  // Leads each failure message: the rows share one test, so this tells which of them failed.
  const char* signal;
  std::string page;
  // Each row has at least one entry here, since an extraction that returned nothing would satisfy
  // the dropped list by itself.
  std::vector<std::string> kept;
  // Empty where a row is only about text that must not be lost. An entry must not also occur in
  // text the row keeps, or the check fails on that match.
  std::vector<std::string> dropped;
};

TEST(ArticleText, EachSignalKeepsTheArticleAndDropsTheRest) {
  // 126, 126 and 128 bytes of prose, 380 together, with no block around them, so each row decides
  // what encloses them. The rows on what follows a story's core write out eight paragraphs
  // instead, 1016 bytes.
  const std::string three = P("One") + P("Two") + P("Three");
  // Several rows are near twins with opposite outcomes, so a rule widened for one is caught by the
  // other. Three linked cards of one class go, while three linked steps of different classes and
  // three quotes without links stay. A list after a sentence ending in a colon stays, linked
  // titles included, while the list after "Share this:" goes. A table with three cells a row
  // stays, one with a single cell a row goes. Before changing an expectation, look at its twin.
  const std::vector<Case> cases = {
      {"paragraphs outweigh a menu and a footer",
       "<div><a href=/>Home</a> <a href=/b>Business</a></div><div>" + three +
           "</div><div>Copyright 2026</div>",
       {"One opens", "Three opens"},
       {"Home", "Business", "Copyright"}},
      {"full-width punctuation counts as ASCII punctuation",
       "<div class=x><a href=/>首页</a><a href=/n>新闻</a></div><div>"
       "<p>"
       "今天上午，市政府召开新闻发布会，介绍了城市交通的最新情况。会议指出，地铁三号线将于明年通车"
       "。</p>"
       "<p>记者了解到，新线路全长二十多公里，设十五座车站；沿线居民出行将更加方便。</p></div>"
       "<div>版权所有</div>",
       {"今天上午，市政府", "记者了解到"},
       {"首页", "版权所有"}},
      {"class and id words against the article",
       "<div class=entry-content>" + three + "</div><div id=comments>" + P("Comment") + P("Reply") +
           "</div>",
       {"One opens", "Three opens"},
       {"Comment opens", "Reply opens"}},
      {"class words inside the article",
       "<div class=post-body>" + three +
           "<div class=social-share>Share on Facebook</div><div class=newsletter-signup>"
           "Subscribe to our newsletter for more.</div><div class=author-bio>Jane writes.</div>"
           "</div>",
       {"One opens"},
       {"Share on", "Subscribe", "Jane writes"}},
      {"semantic elements",
       "<div>" + P("Teaser") + "</div><article>" + three + "</article>",
       {"One opens", "Three opens"},
       {"Teaser opens"}},
      {"itemprop articleBody",
       "<div>" + P("Other") + "</div><div itemprop=articleBody>" + three + "</div>",
       {"One opens", "Three opens"},
       {"Other opens"}},
      {"role main",
       "<div>" + P("Other") + "</div><div role=main>" + three + "</div>",
       {"One opens", "Three opens"},
       {"Other opens"}},
      {"nav, aside, footer, forms and captions inside the article",
       "<article>" + three +
           "<nav><a href=/p>Previous</a></nav><aside>See also this.</aside>"
           "<form>Your comment, please.</form><footer>Filed under news</footer>"
           "<figure><img src=a.jpg><figcaption>Photo: a credit line</figcaption></figure>"
           "</article>",
       {"One opens", "Three opens"},
       {"Previous", "See also", "Your comment", "Filed under", "a credit line"}},
      {"link density: a list of links inside the article",
       "<article>" + three +
           "<ul><li><a href=/1>Another story about bridges</a></li>"
           "<li><a href=/2>Yet another story about ferries</a></li></ul>"
           "<ul><li>A list item that is text, with a comma.</li></ul></article>",
       {"One opens", "A list item that is text"},
       {"Another story", "Yet another"}},
      {"a section of the story with a paragraph of its own, and the list its sentence "
       "introduces with a colon",
       "<article>" + three +
           "<div><h2>Changes</h2><p>Many patches, all of them, were sent for "
           "review:</p>" +
           Links("Fix the loader of long double types, part", 6) + "</div>" + P("Four") +
           "<div><h2>Sources</h2><p>We read these, and more, for the story.</p>" +
           Links("A source of the story, long titled, number", 3) +
           "</div><div>Tags:<ul><li><a href=/t1>bridges and ferries</a></li><li><a href=/t2>"
           "trains and more trains</a></li></ul></div>" +
           P("Five") +
           "<p>Our picks, each tested for a month, are these:\xC2\xA0"
           "</p><ul><li><h2><a "
           "href=/a>The first meter</a></h2></li><li><h2><a href=/b>The second meter</a></h2></li>"
           "</ul>" +
           P("Six") +
           "<p>\n            Share this: </p><ul><li><h2><a "
           "href=/f>Facebook</a></h2></li><li><h2><a href=/t>"
           "Twitter</a></h2></li></ul>" +
           P("Seven") + "</article>",
       {"Changes", "Many patches", "part 0", "part 5", "Four opens", "We read these", "Five opens",
        "The first meter", "The second meter", "Seven opens"},
       {"A source of the story", "bridges and ferries", "trains and more", "Facebook", "Twitter"}},
      {"after the story's core, what its last sentence introduces",
       "<article><div>" + P("One") + P("Two") + P("Three") + P("Four") + P("Five") + P("Six") +
           P("Seven") + P("Eight") +
           "</div><p>Key topics discussed in the guide include:</p><ul><li>The steps at the "
           "counter</li><li>Reporting losses</li></ul><div>" +
           P("Bio") + "</div><ul><li>Subscribe</li><li>Follow us</li></ul></article>",
       {"Eight opens", "Key topics", "The steps at the counter", "Reporting losses"},
       {"Bio opens", "Subscribe", "Follow us"}},
      {"after the story's core, a table of data, not a layout table or a table of links",
       "<article><div>" + P("One") + P("Two") + P("Three") + P("Four") + P("Five") + P("Six") +
           P("Seven") + P("Eight") +
           "</div><table><tr><th>Certificate</th><th>Certification</th></tr>"
           "<tr><td>Ends a course</td><td>Ends an assessment</td></tr>"
           "<tr><td>Set by the school</td><td>Set by the trade</td></tr></table>"
           "<table><tr><td>Reprints need our written consent, as stated.</td></tr>"
           "<tr><td>Call us on weekdays.</td></tr></table>"
           "<table><tr><td><a href=/a>An older story</a></td><td><a href=/b>A newer "
           "story</a></td></tr><tr><td><a href=/c>A third story</a></td><td><a href=/d>A "
           "fourth story</a></td></tr></table></article>",
       {"Eight opens", "Certificate", "Ends an assessment", "Set by the trade"},
       {"Reprints need", "Call us", "An older story", "A fourth story"}},
      {"after the last paragraph, the short cells of a table of data, not of a layout table",
       "<article>" + three +
           "<table><tr><th>Rank</th><th>School of business</th><th>GMAT score</th></tr>"
           "<tr><td>1</td><td>Haas School of Business, Berkeley</td><td>700</td></tr>"
           "<tr><td>2</td><td>Booth School of Business, Chicago</td><td>691</td></tr></table>"
           "<table><tr><td>Share this page</td></tr><tr><td>Print this page</td></tr>"
           "<tr><td>Mail this page</td></tr></table></article>",
       {"Three opens", "Rank", "GMAT score", "Haas School", "691"},
       {"Share this", "Print this", "Mail this"}},
      {"a list of other stories inside the article",
       "<article>" + P("One") + P("Two") + P("Three") + P("Four") + P("Five") +
           "<div><h3><a href=/a>Another story</a></h3><p>Its excerpt, in a line.</p>"
           "<h3><a href=/b>Yet another story</a></h3><p>An excerpt, too.</p></div></article>",
       {"One opens", "Five opens"},
       {"Another story", "Its excerpt", "Yet another"}},
      {"cards of other stories: short articles with a link and no heading of their own",
       "<main>" + three +
           "<article><div>Front page</div><div><a href=/a>Another story</a></div>"
           "<p>Its excerpt, which goes on, as excerpts do, for a line.</p></article>"
           "<article><div>Front page</div><div><a href=/b>Yet another story</a></div>"
           "<p>An excerpt, too, of a line.</p></article></main>",
       {"One opens", "Three opens"},
       {"Another story", "Its excerpt", "Yet another"}},
      {"a run of alike short linked cards: a carousel of other posts",
       "<main>" + P("One") + P("Two") +
           "<div><div class=item><div><a href=/a>Another story</a></div><div>Its excerpt, in a "
           "line.</div></div><div class=item><div><a href=/b>Yet another story</a></div><div>An "
           "excerpt, too.</div></div><div class=item><div><a href=/c>A third story</a></div>"
           "<div>And one more.</div></div></div>" +
           P("Three") + P("Four") + "</main>",
       {"One opens", "Four opens"},
       {"Another story", "Its excerpt", "Yet another", "A third story"}},
      {"short blocks unlike each other, or with no link, are the article's own",
       "<main>" + P("One") +
           "<div><div class=a><b><a href=/a>Step one</a></b><div>Unpack it, then.</div></div>"
           "<div class=b><b><a href=/b>Step two</a></b><div>Plug it in, now.</div></div>"
           "<div class=c><b><a href=/c>Step three</a></b><div>Turn it on, at last.</div></div>"
           "</div>" +
           P("Two") +
           "<div><div class=q><div>I liked it, a lot.</div><div>Ann</div></div>"
           "<div class=q><div>It works, truly.</div><div>Bob</div></div><div class=q>"
           "<div>Fine, thanks.</div><div>Cy</div></div></div>" +
           P("Three") + "</main>",
       {"Step one", "Turn it on", "I liked it", "Cy"},
       {}},
      {"short articles with headings of their own are sections",
       "<main>" + P("One") + P("Two") + P("Three") + P("Four") +
           "<article><h2>Perk up sales</h2><p>The first tool, with a comma, does this.</p>"
           "<a href=/a>First tool</a></article><article><h2>Brewed for you</h2>"
           "<p>The second tool, with a comma, does that.</p><a href=/b>Second tool</a></article>"
           "</main>",
       {"Perk up sales", "The second tool"},
       {}},
      {"linked headings over long sections are the article's own",
       "<article><div><h2><a href=/x>First product</a></h2>" + P("One") + P("Two") + P("Three") +
           "<h2><a href=/y>Second product</a></h2>" + P("Four") + P("Five") + P("Six") +
           "</div></article>",
       {"First product", "Second product", "Six opens"},
       {}},
      {"hidden content",
       "<article>" + P("One") +
           "<p hidden>Hidden attribute.</p><div aria-hidden=true>Aria hidden.</div>"
           "<p style=\"color: red; DISPLAY : none\">Display none.</p>"
           "<span style=visibility:hidden>Invisible.</span><p style=\"display:block\">Shown.</p>" +
           P("Two") + "</article>",
       {"One opens", "Shown."},
       {"Hidden attribute", "Aria hidden", "Display none", "Invisible"}},
      {"folded panels of an accordion or of tabs are read; a hidden pop-up is not",
       "<article>" + P("One") +
           "<h3 id=q1><a aria-controls=a1>How long does it take?</a></h3>"
           "<div id=a1 aria-labelledby=q1 style=\"display: none\"><p>A folded answer, of three "
           "weeks or so.</p></div><div role=tabpanel aria-labelledby=t2 hidden>The second tab, "
           "with its text.</div><div role=dialog aria-labelledby=d1 style=display:none>Sign up, "
           "now.</div><div aria-labelledby=q2 aria-hidden=true>Aria hidden panel.</div>" +
           P("Two") + "</article>",
       {"One opens", "A folded answer", "The second tab", "Two opens"},
       {"Sign up", "Aria hidden panel"}},
      {"class words of a code highlighter name parts of the code",
       "<article>" + P("One") +
           "<pre><code><span class=hljs-comment># start a repository</span>\ngit "
           "init</code></pre>" +
           P("Two") + "<div class=comments>" + P("Reader") + "</div></article>",
       {"One opens", "# start a repository", "git init", "Two opens"},
       {"Reader opens"}},
      {"content streamed in later, hidden until its script shows it",
       "<div><a href=/>Home</a> <a href=/b>Business</a></div><main>"
       "<template id=B:0></template><p>Loading paragraph...</p></main>"
       "<div hidden id=S:0>" +
           three + "</div><div hidden id=S:x1>Not streamed, still hidden.</div>",
       {"One opens", "Three opens"},
       {"Home", "Loading paragraph", "still hidden"}},
      {"scripts, styles, forms controls and drawings",
       "<article>" + three +
           "<script>var x = 'script text';</script><style>p{}</style>"
           "<button>Click me</button><svg><text>drawn text</text></svg>"
           "<select><option>Option text</option></select></article>",
       {"One opens"},
       {"script text", "p{}", "Click me", "drawn text", "Option text"}},
      {"the headline inside the article is kept",
       "<div><a href=/>Home</a></div><article><h1>The headline</h1>" + three + "</article>",
       {"The headline\nOne opens"},
       {"Home"}},
      {"lines that only date the article or name its author",
       "<article><div>By Jane Roe \xE2\x80\xA2 March 12, 2025</div><p><time>Tuesday</time></p>"
       "<div>2022-02-13 04:22:18 \xE6\x9D\xA5\xE6\xBA\x90</div>" +
           three +
           "<p>2017\xE5\xB9\xB4\xE6\xB3\x95\xE9\x99\xA2\xE5\x88\xA4\xE5\x86\xB3\xE3\x80"
           "\x82\xE5\x88\xA4\xE5\x86\xB3</p><h2>The best phones of 2025</h2>" +
           P("Four") +
           "<ul><li>June 4, 2026: the next meeting, in the town hall, as before</li></ul>"
           "</article>",
       {"One opens", "The best phones of 2025", "June 4, 2026: the next",
        "2017\xE5\xB9\xB4\xE6\xB3\x95\xE9\x99\xA2"},
       {"Jane Roe", "Tuesday", "04:22:18"}},
      {"the block with most of the page's prose, its score pulled down by its link lists",
       "<table><tr><td>" + P("One") + P("Two") + P("Three") + "<table>" +
           [] {
             // Twelve titles of 43 or 44 bytes make 518 bytes of link text, more than the 380
             // bytes of prose in the same cell. The cell still has 380 of the page's 513 bytes of
             // prose (the disclaimer has 133), about 74 in 100, and must win on that. The lambda
             // is called where it stands, because an initializer cannot hold a loop.
             std::string links;
             for (int i = 0; i < 12; ++i) {
               // The number makes each title different, so none can vanish merely as a repeat of
               // an earlier line. The one dropped entry matches all twelve.
               links += "<tr><td><a href=/" + std::to_string(i) +
                        ">A related story with a long title, number " + std::to_string(i) +
                        "</a></td></tr>";
             }
             return links;
           }() +
           "</table></td></tr></table><div>" + P("Disclaimer") + "</div>",
       {"One opens", "Three opens"},
       {"Disclaimer opens", "A related story"}},
      {"blocks after the story's core: a bio, a call to action; a paragraph of its own stays",
       "<article><div>" + P("One") + P("Two") + P("Three") + P("Four") + P("Five") + P("Six") +
           P("Seven") + P("Eight") + "</div>" + P("Last") + "<div>" + P("Bio") +
           "</div><section><p>Subscribe, and read more stories like this one, every week.</p>"
           "</section></article>",
       {"One opens", "Eight opens", "Last opens"},
       {"Bio opens", "Subscribe"}},
      {"landmark and widget roles inside the article",
       "<article>" + three + "<div role=complementary>" + P("Sidebar") + "</div><div role=banner>" +
           P("Masthead") + "</div><div role=contentinfo>" + P("Footer") +
           "</div><span role=tooltip>A note on a word.</span><div role=region>" + P("Region") +
           "</div></article>",
       {"One opens", "Three opens", "Region opens"},
       {"Sidebar opens", "Masthead opens", "Footer opens", "A note on a word"}},
      {"microdata of the author, the publisher, comments, a caption and the dates",
       "<article>" + three +
           "<div itemprop=\"author\" itemscope><span itemprop=name>Jane Roe</span><p>Jane "
           "writes about towns, rivers, and bridges, and has done so for years.</p></div>"
           "<div itemprop=\"comment\">" +
           P("Reader") +
           "</div><div itemprop=\"image\"><span itemprop=\"caption description\">A bridge at "
           "dusk</span></div><div itemprop=datePublished>Tuesday</div>"
           "<div itemprop=\"authorship\">" +
           P("Kept") + "</div></article>",
       {"One opens", "Three opens", "Kept opens"},
       {"Jane", "Reader opens", "A bridge at dusk", "Tuesday"}},
      {"a short box with a field to type into; check boxes and long prose with one stay",
       "<article>" + three +
           "<p>There is more to read on bridges, and here is how to get it:</p>"
           "<div><h3>Get our newsletter</h3><p>Stories, every week, in your inbox.</p>"
           "<input type=email placeholder=Email><button>Sign up</button></div>"
           "<div><p>Leave a reply, please.</p><textarea></textarea></div>"
           "<ul><li><input type=checkbox disabled> Buy milk</li></ul>"
           "<div><input type=hidden name=t><p>A hidden field marks nothing.</p></div>"
           "<div>" +
           P("Four") + P("Five") + P("Six") + P("Seven") +
           "<input type=search placeholder=Find></div></article>",
       {"One opens", "Buy milk", "A hidden field", "Seven opens"},
       {"Get our newsletter", "Stories, every week", "Leave a reply"}},
      {"a byline and an author's box hold a link to the author's page; a paragraph keeps its "
       "link, and the block around the headline stays",
       "<article><header><h1>The headline</h1><div>By <a href=/authors/jane-roe>Jane Roe</a>, "
       "who writes on bridges</div></header><div>Filed by <a rel=\"noopener author\" "
       "href=/x>Sam Poe</a> from the town of Rye</div>" +
           P("One") +
           "<p>As <a href=\"https://example.com/author/ann/?ref=1\">Ann</a> wrote last year, "
           "the bridge is old, and it needs work.</p><div><a href=https://author.example/>Our "
           "partner</a> has the longer story on this one.</div><div><a href=/authorship>On "
           "authorship</a>, a note that is kept too.</div>" +
           P("Two") +
           "<div><img src=a.jpg><div><a href=/author/jane-roe/>Jane Roe</a></div><p>Jane "
           "covers towns and rivers, and has done so for years.</p></div>" +
           P("Three") + "</article>",
       {"The headline", "Three opens", "As Ann wrote", "Our partner", "On authorship"},
       {"By Jane Roe", "Sam Poe", "Jane covers"}},
      {"empty class and id values weigh nothing",
       "<div class id>" + three + "</div><div class=\"\">" + P("Other") + "</div>",
       {"One opens", "Three opens"},
       {"Other opens"}},
      {"a listing beside the story: its excerpts do not make the block around both win",
       "<div><div>" + three + "</div><div>" +
           [] {
             // The four cards hold more prose than the story, 512 bytes against 380, or 57 in 100
             // of the page's, yet the story has to come out alone. The block around both has all
             // 892 bytes and must not win on that sum.
             std::string cards;
             for (int i = 0; i < 4; ++i) {
               // The class values run from "quote post-0" to "quote post-3", so comparing whole
               // attributes would not show the cards to be alike; they share one class word and
               // their shape.
               cards += "<div class=\"quote post-" + std::to_string(i) + "\"><p>" +
                        Prose("Card" + std::to_string(i)) + "</p><p>A reader</p></div>";
             }
             return cards;
           }() +
           "</div></div>",
       {"One opens", "Three opens"},
       {"Card0 opens", "Card3 opens", "A reader"}},
      {"a listing that holds most of the prose is the content, with its intro",
       "<div>" + P("Intro") + "<div>" +
           [] {
             // The reverse of the row on the listing beside a story: four events of 129 bytes make
             // 516 of the page's 644 bytes of prose, about 80 in 100, and here the listing is the
             // content. The intro stands outside the listing's block and must still come with it.
             std::string cards;
             for (int i = 0; i < 4; ++i) {
               // The heading reads "Event 0" and the prose "Event0 opens", so the kept entries can
               // match only the prose.
               cards += "<div class=\"event e" + std::to_string(i) + "\"><h3>Event " +
                        std::to_string(i) + "</h3><p>" + Prose("Event" + std::to_string(i)) +
                        "</p></div>";
             }
             return cards;
           }() +
           "</div></div>",
       {"Intro opens", "Event0 opens", "Event3 opens"},
       {}},
      {"an a with no attributes is no link: a stray <a> for </a> carried over the post",
       "<div><a href=/>Home</a> <a href=/b>Business</a></div><div>By <a href=/u>Jane</a><a>" +
           three + "</div>",
       {"One opens", "Three opens"},
       {"Home", "Business"}},
      {"prose siblings of the best block are kept",
       "<div><div class=content>" + three + "</div>" + P("Sibling") + "</div>",
       {"One opens", "Sibling opens"},
       {}},
  };
  // The checks are EXPECTs, so a failing row does not stop the rows after it, and a row where the
  // wrong block won reports both what it lost and what came in.
  for (const Case& c : cases) {
    const std::string text = Article("<html><body>" + c.page + "</body></html>");
    // An empty entry would be found at position 0 and prove nothing here; in the dropped list it
    // would fail on any text.
    for (const std::string& kept : c.kept) {
      EXPECT_NE(text.find(kept), std::string::npos) << c.signal << ": lost " << kept << "\n"
                                                    << text;
    }
    for (const std::string& dropped : c.dropped) {
      EXPECT_EQ(text.find(dropped), std::string::npos) << c.signal << ": kept " << dropped << "\n"
                                                       << text;
    }
  }
}

// Takes one document through three lengths: none, one above what is found, and one equal to it. A
// second document then has only a frame of links to widen to.
TEST(ArticleText, AShortArticleIsWidenedToTheBlockAroundItThatIsLongEnough) {
  // One paragraph, then a list the edges leave out; a menu beside both.
  const std::string menu =
      "<div><a href=/a>Home page</a> <a href=/b>Business news</a> <a href=/c>Sports</a></div>";
  // The menu lies outside main, the link to the next post inside the story's own block: one
  // catches a widening that goes too far out, the other one that stops leaving out navigation.
  // Headline, paragraphs and items come to 330 bytes with their five line feeds, so the block
  // reaches the 300 asked for without either.
  const std::string story =
      "<div class=entry-content><h1>Renting a van</h1>" + P("One") + P("Two") +
      "<ul><li>Check the licence</li><li>Note the fuel level</li><li>Photograph the "
      "scratches</li></ul><nav><a href=/n>Next post</a></nav></div>";
  const std::string page = "<html><body>" + menu + "<main>" + story + "</main></body></html>";
  const html::Document doc = html::Parse(page, html::ParseOptions{});
  const std::string as_found = article::ArticleText(doc);
  // The list has to be missing at first, or finding it in the widened text would prove nothing.
  EXPECT_EQ(as_found.find("Check the licence"), std::string::npos) << as_found;
  // An ASSERT, because from 300 bytes up the next call would have nothing to widen. Headline and
  // paragraphs are 13, 126 and 126 bytes, 267 with two line feeds. A byte added to Prose() counts
  // twice: 16 more give 299 and pass, 17 more give 301 and fail.
  ASSERT_LT(as_found.size(), 300u);

  const std::string widened = article::ArticleText(doc, 300);
  for (const char* kept : {"Renting a van", "One opens", "Check the licence", "scratches"}) {
    EXPECT_NE(widened.find(kept), std::string::npos) << kept << "\n" << widened;
  }
  for (const char* dropped : {"Home page", "Next post"}) {
    EXPECT_EQ(widened.find(dropped), std::string::npos) << dropped << "\n" << widened;
  }
  // What is long enough already is not widened.
  EXPECT_EQ(article::ArticleText(doc, as_found.size()), as_found);

  // Around it only the page's frame, mostly links: the short text stays short,
  // and the caller's fallback decides.
  std::string links;
  // Thirty links make 239 bytes with the blanks between them, beside 127 bytes of prose. The frame
  // would thus reach 300 (239 + 1 + 127 = 367), so length alone must not be enough to widen to it:
  // more than half of it is link text.
  for (int i = 0; i < 30; ++i) links += "<a href=/" + std::to_string(i) + ">Section</a> ";
  const html::Document framed =
      html::Parse("<html><body><div>" + links + "<div>" + P("Only") + "</div></div></body></html>",
                  html::ParseOptions{});
  // The length asked for is no promise: a text below 300 bytes comes back here.
  const std::string short_text = article::ArticleText(framed, 300);
  EXPECT_NE(short_text.find("Only opens"), std::string::npos) << short_text;
  EXPECT_EQ(short_text.find("Section"), std::string::npos) << short_text;
}

TEST(ArticleText, NothingWhenNoBlockReadsAsAnArticle) {
  // Fifty titles of seven bytes: a block can hold 350 bytes of text and still be no article.
  std::string links = "<ul>";
  for (int i = 0; i < 50; ++i) links += "<li><a href=/" + std::to_string(i) + ">A story</a></li>";
  const std::string login =
      "<form><label>User name</label><input name=u><label>Password</label>"
      "<input type=password name=p><button>Log in</button></form>";
  // Each element is a std::string, since the braced list needs a single type and a bare literal
  // among them would not compile. The last two pages have no text at all: one is empty, and in the
  // other the frameset takes the place of the body, so the extraction must also end well without
  // one.
  for (const std::string& page : {links, login, std::string(), std::string("<frameset>")}) {
    EXPECT_EQ(Article(page), "") << page;
  }
}

TEST(ArticleText, LinesAtBlocksAndBreaksWithWhiteSpaceCollapsed) {
  // Prose at both ends makes the short pieces between them part of an article, so the test is
  // about line layout and not about the choice of block.
  const std::string page =
      "<article><h2>  A   heading </h2><p>" + Prose("First") +
      "</p><p> \n Line one<br>line\t\ttwo <br><br> </p><ul><li>item <b>one</b></li>"
      "<li> item two </li></ul><blockquote>\xC2\xA0quoted\xE3\x80\x80</blockquote>"
      "<table><tr><td>cell a</td><td>cell b</td></tr><tr><th>c</th><td>d</td></tr></table>"
      "<p>" +
      Prose("Last") + "</p></article>";
  // Compared whole, so one blank or line feed too many fails. The line feed in the markup before
  // "Line one" counts as white space, while the br after it breaks the line; the two br after
  // "line two" add no empty lines. Bold text stays on its item's line. The escaped characters
  // around "quoted" go, as blanks at a line's ends do. Cells of a row, th or td, are joined by one
  // blank, and each row is a line.
  EXPECT_EQ(Article(page), "A heading\n" + Prose("First") +
                               "\nLine one\nline two\nitem one\nitem two\nquoted\ncell a cell b\n"
                               "c d\n" +
                               Prose("Last"));
}

TEST(ArticleText, ARepeatedParagraphOnceAndShortRepeatedLinesEachTime) {
  // 43 bytes without its tags, and written once; the four bytes of "Pros" are written each time.
  // The test pins these two lengths and nothing between them.
  const std::string cta = "<p>Sign up and try it for fourteen days, free!</p>";
  const std::string copy = "<h2>Pros</h2>" + P("One") + cta + "<h2>Pros</h2>" + P("Two") + cta;
  const std::string text = Article("<article><div class=desktop>" + copy +
                                   "</div><div class=mobile>" + copy + "</div></article>");
  // Twelve lines go in and seven come out. In the first copy the second sign-up line goes, as a
  // repeat of the one after the first paragraph. In the second copy both paragraphs and both
  // sign-up lines are repeats, and only its two headings are left, which gives the last two
  // "Pros". Repeats therefore count across blocks, not just within one.
  EXPECT_EQ(text, "Pros\n" + Prose("One") +
                      "\nSign up and try it for fourteen days, free!\nPros\n" + Prose("Two") +
                      "\nPros\nPros");
}

// Editors leave spacer paragraphs of zero-width characters between
// sections; a line that shows nothing is no line, while the same characters
// inside a word or an emoji stay.
TEST(ArticleText, LinesThatShowNothingAreLeftOut) {
  // Named strings joined with +, because a hex escape takes in every hex digit after it: a "b"
  // written straight after the last escape of zwsp would be read as part of that escape.
  const std::string zwj = "\xE2\x80\x8D", zwsp = "\xE2\x80\x8B", bom = "\xEF\xBB\xBF";
  // Two four-byte characters with zwj between them. Removing zwj wherever it stands, and not just
  // with a line that shows nothing, would change this text.
  const std::string family = "\xF0\x9F\x91\xA8" + zwj + "\xF0\x9F\x91\xA9";
  // The first three rows write nothing; the others come through byte for byte, even with zwj in
  // front of a visible full stop. The last row has two bytes of a three-byte character, so a check
  // that looked at the leading bytes alone would drop it.
  const struct {
    std::string spacer;
    std::string line;  // what is written of it; empty for nothing
  } cases[] = {
      {zwj, ""},
      {zwsp + " " + zwj + "\xC2\xA0" + bom, ""},
      {"\xE2\x81\xA0", ""},
      {family, family},
      {"a" + zwsp + "b", "a" + zwsp + "b"},
      {zwj + ".", zwj + "."},
      {"\xE2\x80", "\xE2\x80"},  // a character cut short is not a zero-width one
  };
  for (const auto& c : cases) {
    // The spacer gets a paragraph of its own. The prose on either side has different tags, or the
    // second paragraph would be left out as a repeat.
    const std::string text = Article("<article><p>" + Prose("First") + "</p><p>" + c.spacer +
                                     "</p><p>" + Prose("Last") + "</p></article>");
    // With nothing to write, a single line feed joins the two paragraphs; an empty line left
    // behind would make it two. Otherwise the line stands between two: "a" + zwsp + "b" gives 1 +
    // 5 + 1 bytes.
    const std::string middle = c.line.empty() ? "\n" : "\n" + c.line + "\n";
    EXPECT_EQ(text, Prose("First") + middle + Prose("Last")) << c.spacer;
  }
}

// A deep tree is walked without recursion.
TEST(ArticleText, DeepTreesAreWalkedWithoutRecursion) {
  // No div is closed, so each nests in the one before, and the paragraphs lie 200000 levels down
  // in about 1 MB of markup. A walk that called itself would need a stack frame for each level,
  // and running out of stack ends the whole test program, not just this test. Article() also
  // parses and destroys the tree, so those steps meet the same depth.
  std::string page = "<body>";
  for (int i = 0; i < 200000; ++i) page += "<div>";
  page += P("Deep") + P("Deeper");
  // "Deeper opens" does not contain "Deep opens", so only the first of the two paragraphs can
  // satisfy this.
  EXPECT_NE(Article(page).find("Deep opens"), std::string::npos);
}

}  // namespace
