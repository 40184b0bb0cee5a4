// The text extractor on small pages, through the real parser.
#include "page_text/get_content.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/sanitizer.h"
#include "support/encode.h"

namespace {

using testsupport::Encode;

// One row of a table, built by position: the failure label, the page's bytes, the expected text
// and the selector. The death tests use the same type; where they don't check the text, the
// expected value is never compared.
struct Case {
  const char* what;
  std::string page;
  std::string want;
  // Rows that give three values get this selector. The selector table passes a fourth value in
  // each row where the selector itself is under test.
  std::string dom = "body";
};

// Rows use the default selector and no content type. The NUL row passes its length, because a
// std::string built from a plain literal would stop at the NUL: 3 bytes of tag, 3 of text and 4 of
// closing tag make 10.
TEST(GetContent, PagesYieldTheirVisibleText) {
  const Case cases[] = {
      {"empty page", "", ""},
      {"bare text is cleaned", "  hello \n\n world  ", "hello\nworld"},
      {"fragment without html, head or body", "<p>Hello <b>world</b></p>", "Hello world"},
      {"only scripts, noscript and images",
       "<html><body><script>var a = '<p>x</p>';</script><noscript><p>enable js</p></noscript>"
       "<img src=a.png></body></html>",
       ""},
      {"frameset document", "<html><head><title>T</title></head><frameset><frame src=a></frameset>",
       ""},
      {"CR LF line ends", "<p>one\r\ntwo\r\n</p>\r\n", "one\ntwo"},
      {"a CR reference alone on a line goes, after text it stays", "<p>a\n&#13;\nb&#13;\nc</p>",
       "a\nb\r\nc"},
      {"lines of spaces go, lines of tabs stay", "<p>a\n   \n\t\t\n\tb  </p>", "a\n\t\t\n\tb"},
      {"no-break spaces stay", "<p>&nbsp;x&nbsp;</p>", "\xC2\xA0x\xC2\xA0"},
      {"adjacent paragraphs run together", "<p>one</p><p>two</p><br>three", "onetwothree"},
      {"references are decoded", "<p>a &amp; b &lt;c&gt; &#x4E2D;&#25991;</p>",
       "a & b <c> \xE4\xB8\xAD\xE6\x96\x87"},
      {"style in the body counts, comments do not",
       "<body><style>p{color:red}</style><!-- note --><p>x</p>", "p{color:red}x"},
      {"the title stays in the head", "<html><head><title>T</title></head><body>b</body></html>",
       "b"},
      {"a byte-order mark opens the body early",
       "\xEF\xBB\xBF<html><head><title>T</title><style>s{}</style></head><body>b</body></html>",
       "\xEF\xBB\xBFTs{}b"},
      {"stray text before html opens the body early",
       "news<html><head><title>T</title></head><body>b</body></html>", "newsTb"},
      {"noscript in the head is raw text with scripting on",
       "<html><head><noscript><img src=a.png></noscript><title>T</title></head><body>b</body>",
       "b"},
      {"bytes that are not UTF-8 are read in the encoding they look like",
       "<p>caf\xE9 \xFF\xFE</p>", "café ÿþ"},
      {"NUL in body text is dropped", std::string("<p>a\0b</p>", 10), "ab"},
      {"text after the closing tags lands in the body", "<body>a</body></html>\nb", "a\nb"},
      {"script in SVG is removed too", "<svg><script>alert(1)</script><text>t</text></svg>", "t"},
      {"template contents are page text, without their scripts",
       "<body><template>in<script>s()</script><noscript>n</noscript><template><p>deeper</p></"
       "template>"
       "</template>x<table><template><tr><td>cell</template></table>",
       "indeeperxcell"},
  };
  // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(getContent(c.page, c.dom), c.want) << c.what;
}

// The expected text tells which path was taken. In the rows that fall back, the body's text
// differs from what the selector alone would have given, so a missed fallback shows.
TEST(GetContent, SelectorsPickElementsByName) {
  // Each element adds one letter, so the result shows which elements were taken. For ARTICLE the
  // outer match gives "bc" and the inner one gives "c" again, hence "bcc"; the body gives "abc".
  const std::string nested = "<div>a<article>b<article>c</article></article></div>";
  const Case cases[] = {
      {"empty selector means body", nested, "abc", ""},
      {"names are matched without case; nested matches are taken again", nested, "bcc", "ARTICLE"},
      {"a group takes each element once, in document order", "<p>1</p><h1>2</h1><div>3</div>", "12",
       " h1 ,p "},
      {"an element name in any namespace", "<svg><title>t</title></svg><p>x</p>", "t", "title"},
      {"no match falls back to the body", "<p>x</p>", "x", "article"},
      {"elements inside template contents are found", "<template><article>a</article></template>b",
       "a", "article"},
      {"a match without text falls back to the body", "<article></article><p>x</p>", "x",
       "article"},
      {"a selector that does not parse matches nothing", "<div>a</div><p>x</p>", "ax", "div p["},
      {"an empty part of a group does not parse", "<div>a</div><p>x</p>", "ax", "p,"},
  };
  for (const Case& c : cases) EXPECT_EQ(getContent(c.page, c.dom), c.want) << c.what;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Returns the file's bytes unchanged. A file that can't be opened records a failure and yields an
// empty page, so a missing fixture can't pass unnoticed. ASSERT is no choice here, since it needs
// a function that returns void.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(NEWSBRIEF_PAGE_TEXT_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  // The streambuf iterators copy every byte; istream_iterator would skip white space and so change
  // the page.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GetContent, PagesInLegacyEncodingsYieldUtf8Text) {
  const std::string article = "<p>北京报道：今日天气晴朗。</p>";
  // Big5 has no codes for several of the simplified characters in the other article, so its row
  // needs a text in traditional ones.
  const std::string traditional = "<p>台北報導：今日天氣晴朗。</p>";
  // The curly quotes and the euro sign lie in 0x80 to 0x9F in windows-1252, where ISO-8859-1 has
  // control characters. The row labelled latin1 passes only if that label is read as windows-1252.
  const std::string latin = "<p>Café crème “quoted” €5</p>";
  struct EncodedCase {
    const char* what;
    std::string page, content_type, want;
  } cases[] = {
      {"GBK by the header", Encode(article, "GBK"), "text/html; charset=GBK",
       "北京报道：今日天气晴朗。"},
      {"GB2312 by meta", Encode("<meta charset=gb2312>" + article, "GBK"), "text/html",
       "北京报道：今日天气晴朗。"},
      {"Big5 by http-equiv",
       Encode("<meta http-equiv=Content-Type content='text/html; charset=big5'>" + traditional,
              "BIG5"),
       "", "台北報導：今日天氣晴朗。"},
      {"windows-1252 by its latin1 label", Encode("<meta charset=latin1>" + latin, "CP1252"), "",
       "Café crème “quoted” €5"},
      {"UTF-16LE with its byte-order mark, which does not open the body early",
       "\xFF\xFE" + Encode("<title>T</title>" + article, "UTF-16LE"), "",
       "北京报道：今日天气晴朗。"},
      {"UTF-8 that declares GBK stays as it is", "<meta charset=gbk>" + article,
       "text/html; charset=gbk", "北京报道：今日天气晴朗。"},
      {"an unknown label is passed over", "<meta charset=klingon><p>caf\xE9</p>", "", "café"},
      {"a declared UTF-8 that the bytes contradict is passed over", "<p>caf\xE9</p>",
       "text/html; charset=utf-8", "café"},
      {"GBK that declares nothing", Encode(article, "GBK"), "", "北京报道：今日天气晴朗。"},
      {"GBK served as UTF-8, with a meta past the first kilobyte",
       Encode("<title>" + std::string(1100, 'x') + "</title><meta charset=gbk>" + article, "GBK"),
       "text/html; charset=utf-8", "北京报道：今日天气晴朗。"},
      {"UTF-8 with a stray byte keeps its text", "<p>北京\xFF报道</p>", "text/html; charset=gbk",
       "北京\xEF\xBF\xBD报道"},
  };
  // In the row with the long title, 7 bytes of opening tag, 1100 of text and 8 of closing tag put
  // the meta at offset 1115, past the first 1024 bytes.
  for (const EncodedCase& c : cases) {
    EXPECT_EQ(getContent(c.page, "body", c.content_type), c.want) << c.what;
  }
}

// A page served as text/plain is text: no markup, no meta declaration; line
// ends and NULs as the parser would treat them in text, then the same
// cleaning; and the same text in both modes.
TEST(GetContent, PlainTextIsTakenAsText) {
  const std::string chinese =
      "新华社北京电，国务院新闻办公室今天举行发布会，介绍前三季度国民经济运行情况。";
  // In the NUL row the length 10 covers the nine characters written and the literal's own
  // terminator. Without NULs that leaves "ab", an empty line and " c", which the cleaning turns
  // into "ab\nc".
  struct PlainCase {
    const char* what;
    std::string page, content_type, want;
  } cases[] = {
      {"markup is text", "a<b and x>y\n<script>var s;</script> <!-- c -->\n&amp;", "text/plain",
       "a<b and x>y\n<script>var s;</script> <!-- c -->\n&amp;"},
      {"CR LF and lone CR become LF", "one\r\ntwo\rthree\r\n\r\n  four  \r", "text/plain",
       "one\ntwo\nthree\nfour"},
      {"NUL goes", std::string("a\0b\n\0\n c\0", 10), "text/plain", "ab\nc"},
      {"tabs stay, as the line cleaner has it", " \t \n\tx", "text/plain", "\t\n\tx"},
      {"any case, any parameters", "<p>x</p>", " Text/Plain ; format=flowed", "<p>x</p>"},
      {"GBK by the header", Encode(chinese, "GBK"), "text/plain; charset=gb2312", chinese},
      {"a meta is no declaration: detection decides",
       Encode("<meta charset=windows-1252>" + chinese, "GBK"), "text/plain",
       "<meta charset=windows-1252>" + chinese},
      {"valid UTF-8 stays, whatever the header says", chinese, "text/plain; charset=gbk", chinese},
      {"the UTF-8 byte-order mark goes", "\xEF\xBB\xBFhello", "text/plain", "hello"},
      {"UTF-16LE by its byte-order mark", "\xFF\xFE" + Encode("one\r\ntwo", "UTF-16LE"),
       "text/plain", "one\ntwo"},
      {"UTF-16LE by the header alone", Encode("one\r\ntwo", "UTF-16LE"),
       "text/plain; charset=utf-16le", "one\ntwo"},
      // Not plain text: HTML.
      {"another type's parameter", "a<b>c</b>", "text/html; x=text/plain", "ac"},
      {"no type", "a<b>c</b>", "", "ac"},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(getContent(c.page, "body", c.content_type), c.want) << c.what;
    // The two HTML rows at the end run in article mode as well, so there too it must give the
    // whole text "ac".
    EXPECT_EQ(getContent(c.page, "body", c.content_type, PageTextMode::kArticle), c.want) << c.what;
  }
}

// Runs inside the death test's child and reports by exit status alone, because an expectation that
// failed here wouldn't reach the parent. The limit ends with the child, so neither the parent nor
// the next row is affected.
[[noreturn]] void ExtractInLimitedChild(const Case& c, bool check_text, rlim_t bytes) {
  rlimit limit;
  // The limit covers the whole address space of the process, including what was mapped before this
  // call, not only what the parser allocates.
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_AS, &limit);
  const std::string text = getContent(c.page, c.dom);
  // 0 means finished, with the right text where that is checked; 3 means the text differs. _Exit
  // leaves at once, without running exit handlers or static destructors.
  std::_Exit(!check_text || text == c.want ? 0 : 3);
}

// Pages the fuzzer found run in a child process limited to `bytes` of
// address space, so that a page that makes the parser grow without bound
// fails the test instead of exhausting the machine. Under AddressSanitizer,
// whose shadow memory does not fit such a limit, they run directly, which
// checks every step of them.
void ExpectExtractsWithin(const Case& c, bool check_text, rlim_t bytes) {
  if (base::kAddressSanitizer) {
    const std::string text = getContent(c.page, c.dom);
    if (check_text) {
      EXPECT_EQ(text, c.want) << c.what;
    }
    return;
  }
  // In this style the child starts the test binary anew and runs the test up to this statement, so
  // everything before it, reading fixtures included, happens again there and must be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only a normal exit with status 0 passes; a crash by signal or any other status fails the row.
  EXPECT_EXIT(ExtractInLimitedChild(c, check_text, bytes), ::testing::ExitedWithCode(0), "")
      << c.what;
}

// With html and body, 510 divs make 512 open elements. In the template row, 507 elements and those
// two make 509; template, row and cell bring it to 512, so the link comes on top of a full stack.
TEST(GetContentDeathTest, FuzzFindingsFinishInBoundedMemory) {
  // Small forms, with the text they must give.
  const Case small[] = {
      {"selectedcontent inside the option it copies", "<select><option>a<selectedcontent>b", "ab"},
      {"a row and a cell inside a template at the depth bound",
       Repeat("<x>", 507) + "<template><tr><td><a></tr>x", "x"},
      {"a table opened on a full stack", Repeat("<div>", 510) + "<table><tr><td>x</table>y", "xy"},
      {"a template opened on a full stack", Repeat("<div>", 510) + "<template>x</template>y", "xy"},
  };
  for (const Case& c : small) ExpectExtractsWithin(c, true, 1UL << 30);
  // The fuzzer's own inputs (null reads where the depth bound met tables,
  // and nested selects that took 1.6 GB and more): they finish within
  // 256 MB of address space.
  const char* files[] = {
      "depth-bound-in-table-1.html",   "depth-bound-in-table-2.html",
      "depth-bound-in-table-3.html",   "nested-selectedcontent-1.html",
      "nested-selectedcontent-2.html", "nested-selectedcontent-3.html",
  };
  // The expected text is only a filler here, since false turns the comparison off: these inputs
  // pass by finishing within the limit.
  for (const char* file : files)
    ExpectExtractsWithin({file, ReadFixture(file), ""}, false, 256UL << 20);
}

}  // namespace
