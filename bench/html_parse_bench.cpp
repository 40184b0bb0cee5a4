// The HTML parser alone (tokenizer and tree builder): an ordinary article
// page, and the hostile shapes whose cost must stay linear.
//
//   build/html_parse_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "html/parser.h"

namespace {

// Stops at the first length that reaches the target, so it may exceed it by less than one piece,
// which the reserve allows for. The piece must not be empty.
std::string Repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// A news page: head with styles and scripts, nested layout, paragraphs with
// links and inline formatting, a table, a footer; about 300 KB.
std::string ArticlePage() {
  std::string page =
      "<!DOCTYPE html><html lang=zh><head><meta charset=utf-8><title>新闻标题</title>"
      "<link rel=stylesheet href=/s.css><style>body{margin:0} .a{color:red}</style>"
      "<script>window.cfg={a:1,b:[1,2,3]};</script></head><body class=article>"
      "<div id=wrap><header><nav><ul>";
  // The list items and links have no end tags, so even the ordinary page makes the parser close
  // elements that the markup leaves open.
  for (int i = 0; i < 20; ++i) page += "<li><a href=\"/c/" + std::to_string(i) + "\">频道</a>";
  page += "</ul></nav></header><main><article>";
  std::uint32_t seed = 7;
  while (page.size() < 300000) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed start value gives the same page in
    // every run.
    seed = seed * 1103515245u + 12345u;
    page += "<p class=\"text\" data-i=\"" + std::to_string(seed % 1000) + "\">";
    page += "今天发布的报告显示，经济持续恢复 &amp; 市场预期改善。";
    // The tests in this loop share one seed value, so the extras can coincide: a multiple of 15
    // gets both the link and the bold and italic words.
    if (seed % 3 == 0) page += "<a href=\"https://news.example.com/a?id=1&amp;p=2\">阅读全文</a>";
    if (seed % 5 == 0) page += "<b>重点</b><i>说明</i><br>";
    page += "相关部门表示将进一步推进改革。</p>\n";
    if (seed % 17 == 0) {
      // Cells and rows are left unclosed here; each new one has to end the one before.
      page += "<table class=data><tr><th>项目<th>数值<tr><td>一<td>1<tr><td>二<td>2</table>";
    }
    if (seed % 11 == 0) page += "<script>track(" + std::to_string(seed) + ");</script>";
  }
  page += "</article></main><footer><p>版权所有 &copy; 2026</p></footer></div></body></html>";
  return page;
}

void Run(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    // The document is created and destroyed in each iteration, so freeing the tree is part of the
    // measured time.
    html::Document doc = html::Parse(page, {});
    benchmark::DoNotOptimize(doc.root());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ParseArticle(benchmark::State& state) {
  // Static, because the library may call the function several times while it settles the number of
  // iterations; the page is built only once.
  static const std::string kPage = ArticlePage();
  Run(state, kPage);
}
BENCHMARK(BM_ParseArticle);

constexpr std::size_t kHostileBytes = 10 << 20;

void BM_ParseNestedDivs(benchmark::State& state) {
  // Five bytes a tag make 2,097,152 open divs.
  static const std::string kPage = Repeat("<div>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseNestedDivs)->Unit(benchmark::kMillisecond);

void BM_ParseDivsUnderButton(benchmark::State& state) {
  // Each div start tag asks whether a paragraph is open in button scope. The answer lies beyond
  // all the divs opened so far, at the button, so a plain walk up the stack would take quadratic
  // time.
  static const std::string kPage = "<p><button>" + Repeat("<div>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseDivsUnderButton)->Unit(benchmark::kMillisecond);

void BM_ParseUnclosedDistinctFormatting(benchmark::State& state) {
  static const std::string kPage = [] {
    std::string p;
    // Each tag has an attribute name of its own, so the rule that keeps at most three identical
    // formatting elements does not shorten the list.
    for (int i = 0; p.size() < kHostileBytes; ++i) p += "<b a" + std::to_string(i) + "=x>t";
    return p;
  }();
  Run(state, kPage);
}
BENCHMARK(BM_ParseUnclosedDistinctFormatting)->Unit(benchmark::kMillisecond);

void BM_ParseFormattingReopenedPerParagraph(benchmark::State& state) {
  static const std::string kPage = [] {
    std::string p;
    // A new paragraph closes the previous one together with the italics opened in it, and the text
    // then reopens them, so there are more to reopen each time.
    for (int i = 0; p.size() < kHostileBytes; ++i) p += "<i x=" + std::to_string(i) + "><p>t";
    return p;
  }();
  Run(state, kPage);
}
BENCHMARK(BM_ParseFormattingReopenedPerParagraph)->Unit(benchmark::kMillisecond);

void BM_ParseNestedTables(benchmark::State& state) {
  static const std::string kPage = Repeat("<table><tr><td>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseNestedTables)->Unit(benchmark::kMillisecond);

void BM_ParseHugeAttribute(benchmark::State& state) {
  static const std::string kPage = "<div title=\"" + std::string(kHostileBytes, 'a') + "\">x";
  Run(state, kPage);
}
BENCHMARK(BM_ParseHugeAttribute)->Unit(benchmark::kMillisecond);

void BM_ParseMisnestedFormatting(benchmark::State& state) {
  // Both end tags cross elements that are still open, so each round goes through the repair of
  // misnested formatting.
  static const std::string kPage = Repeat("<a><div><b>x</a>y</b>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseMisnestedFormatting)->Unit(benchmark::kMillisecond);

void BM_ParseTableText(benchmark::State& state) {
  // Text and inline elements are not allowed directly in a table, so they have to be moved out in
  // front of it.
  static const std::string kPage = "<table>" + Repeat("x<i>y", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseTableText)->Unit(benchmark::kMillisecond);

// End tags that match nothing, over stacks as deep as the parser lets them
// grow: in body (spans) and in foreign content (SVG groups).
void BM_ParseUnmatchedEndTags(benchmark::State& state) {
  // 10 MiB of four-byte end tags is 2,621,440 lookups. Spans do not stop the search for a match,
  // so a plain walk would pass all the open ones each time.
  static const std::string kPage = Repeat("<span>", 4000) + Repeat("</x>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseUnmatchedEndTags)->Unit(benchmark::kMillisecond);

void BM_ParseUnmatchedForeignEndTags(benchmark::State& state) {
  // Inside SVG an end tag is first compared with the open foreign elements, which is a separate
  // search from the one for spans.
  static const std::string kPage = "<svg>" + Repeat("<g>", 3000) + Repeat("</x>", kHostileBytes);
  Run(state, kPage);
}
BENCHMARK(BM_ParseUnmatchedForeignEndTags)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
