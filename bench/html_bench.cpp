// Page text throughput: getContent against the same work done with gumbo
// (parse, drop script and noscript, gather the body's text, TrimHtml).
//
//   build/html_bench --benchmark_filter=. --benchmark_min_time=1
//
// Both run on the same generated pages: nested layout markup, inline and
// block scripts, styles, attributes, references and mostly Chinese text.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "html/decode.h"
#include "html/encoding_detect.h"
#include "html/head_declaration.h"
#include "page_text/get_content.h"
#include "util/trim_html.h"

namespace {

// A small deterministic generator, so that every run sees the same pages.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // A 64-bit linear congruential step: the unsigned multiply and add wrap modulo 2^64 by design.
  // The shift keeps the top 31 bits, because the low bits of such a generator repeat with short
  // periods.
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1, so n must not be zero. Each call uses up one draw, and adding, dropping or
  // reordering draws changes the rest of the page, which makes timings incomparable with those
  // taken before.
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_;
};

// `chars` counts ideographs, not bytes: each takes three bytes, and about one in twelve is
// followed by a full-width comma of three more.
void AppendCjk(Rng& rng, std::string& out, int chars) {
  for (int i = 0; i < chars; ++i) {
    // The range is 0x4E00 to 0x9DFF, which lies wholly in the three-byte form of UTF-8, so the
    // pushes below need no other case. For 0x4E00 they give E4 B8 80.
    const uint32_t cp = 0x4E00 + rng.Below(0x5000);  // CJK unified ideographs
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    if (rng.Below(12) == 0) out.append("，");
  }
}

void AppendParagraph(Rng& rng, std::string& out) {
  out.append("<p class=\"text\" data-i=\"").append(std::to_string(rng.Next())).append("\">");
  AppendCjk(rng, out, 40 + static_cast<int>(rng.Below(80)));
  // One of four equally likely tails, so that the text meets links, inline elements, references
  // and void elements. In the second, &#24180; stands for 年 and the decoded text reads 2024年.
  switch (rng.Below(4)) {
    case 0:
      out.append(" <a href=\"https://news.example.com/a?id=1&amp;p=2\" target=_blank>阅读全文</a>");
      break;
    case 1:
      out.append(" <b>Reuters</b> &nbsp;&ldquo;quoted&rdquo; 2024&#24180;");
      break;
    case 2:
      out.append("<br><span style=\"color:#333\">编辑：张三</span>");
      break;
    default:
      out.append("<img src=\"/i/")
          .append(std::to_string(rng.Below(1000)))
          .append(".jpg\" alt=\"图片\">");
  }
  out.append("</p>\n");
}

// The script body holds quoted tags, bare < and && and a comment opener. All of it is raw text up
// to the closing script tag, so a parser that took any of it for markup would produce different
// text.
void AppendScript(Rng& rng, std::string& out) {
  out.append("<script type=\"text/javascript\">\nvar cfg = {id: ");
  out.append(std::to_string(rng.Next()));
  out.append(", html: '<div class=\"ad\"></div>', cmp: a < b && c > d};\n");
  out.append("for (var i = 0; i < 10; i++) { window.__q.push('<!-- x -->' + i); }\n</script>\n");
}

// Pages by size, each made once.
class PageCache {
 public:
  // Calls `make` only when no page of this size is held yet. The reference points into the vector,
  // and adding another size may move the strings, so it holds only until the next new size is
  // asked for. Each benchmark here keeps to one size per run.
  template <typename Make>
  const std::string& Get(size_t size, Make make) {
    for (const auto& [s, page] : pages_) {
      if (s == size) return page;
    }
    pages_.emplace_back(size, make());
    return pages_.back().second;
  }

 private:
  std::vector<std::pair<size_t, std::string>> pages_;
};

// About `size` bytes of article page.
std::string MakePage(size_t size, uint64_t seed) {
  Rng rng(seed);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n"
      "<title>新闻标题 - 示例新闻网</title>\n"
      "<style>body{font:14px/1.6 sans-serif}.text{margin:0 0 1em}.nav a{color:#06c}</style>\n";
  AppendScript(rng, page);
  page.append("</head>\n<body class=\"article\">\n<noscript><img src=\"/pixel.gif\"></noscript>\n");
  // The size is checked only between blocks, so a page runs over `size` by up to one block and the
  // closing tags.
  while (page.size() < size) {
    // A layout block: nested containers around a few paragraphs.
    const int depth = 3 + static_cast<int>(rng.Below(20));
    // Depth is 3 to 22, and the loop at the end of the block closes as many divs as this one
    // opens. Blocks are therefore siblings under the body, and nesting does not grow with the page
    // size.
    for (int d = 0; d < depth; ++d) {
      page.append("<div class=\"wrap l").append(std::to_string(d)).append("\" id=\"b");
      page.append(std::to_string(rng.Next())).append("\">");
    }
    // `n` is drawn once, before the first paragraph, and gives 1 to 6 of them.
    for (int p = 0, n = 1 + static_cast<int>(rng.Below(6)); p < n; ++p) AppendParagraph(rng, page);
    if (rng.Below(3) == 0) AppendScript(rng, page);
    if (rng.Below(5) == 0) {
      page.append("<ul class=\"nav\">");
      for (int i = 0; i < 6; ++i)
        page.append("<li><a href=\"/c/").append(std::to_string(i)).append("\">栏目</a></li>");
      page.append("</ul>\n");
    }
    if (rng.Below(8) == 0) {
      page.append("<table><tr><th>项目</th><th>数值</th></tr>");
      for (int i = 0; i < 4; ++i)
        page.append("<tr><td>指标</td><td>")
            .append(std::to_string(rng.Below(999)))
            .append("</td></tr>");
      page.append("</table>\n");
    }
    if (rng.Below(6) == 0) page.append("<style>.x{display:none}</style><!-- ad slot -->\n");
    for (int d = 0; d < depth; ++d) page.append("</div>");
    page.push_back('\n');
  }
  page.append("</body></html>\n");
  return page;
}

// The size is also the seed, so pages of different sizes differ in content and a larger one is no
// extension of a smaller one. The benchmarks call this before their timed loops, which keeps the
// making of the page out of the figures.
const std::string& Page(size_t size) {
  static PageCache pages;
  return pages.Get(size, [&] { return MakePage(size, size); });
}

// The same page as a Chinese site in GBK serves it (encoded as GB18030, the
// superset GBK pages are decoded with).
std::string MakeGbkPage(size_t size) {
  // A copy, since the cached page is shared with the UTF-8 benchmarks and iconv wants a pointer to
  // mutable input.
  std::string utf8 = Page(size);
  const std::string declared = "<meta charset=\"utf-8\">";
  // `declared` must match the tag in MakePage byte for byte: if it is not found, replace throws
  // std::out_of_range.
  utf8.replace(utf8.find(declared), declared.size(), "<meta charset=\"gbk\">");
  // The UTF-8 length is room enough: the ideographs shrink from three bytes to two, and ASCII
  // stays at one.
  std::string gbk(utf8.size(), '\0');
  const iconv_t converter = iconv_open("GB18030", "UTF-8");
  char* in = utf8.data();
  size_t in_left = utf8.size();
  char* out = gbk.data();
  size_t room = gbk.size();
  iconv(converter, &in, &in_left, &out, &room);
  iconv_close(converter);
  // iconv lowers `room` by what it writes, so the difference is the encoded length: with 300 of
  // 1000 bytes unused, 700 are kept.
  gbk.resize(gbk.size() - room);
  return gbk;
}

const std::string& GbkPage(size_t size) {
  static PageCache pages;
  return pages.Get(size, [&] { return MakeGbkPage(size); });
}

constexpr char kGbkType[] = "text/html; charset=GBK";

// The GBK page as an old site serves it: no declaration anywhere.
const std::string& UndeclaredGbkPage(size_t size) {
  static PageCache pages;
  return pages.Get(size, [&] {
    std::string page = GbkPage(size);
    const std::string declared = "<meta charset=\"gbk\">";
    // Only the 20 bytes of the tag go, so declared and undeclared pages carry the same text and
    // their timings can be compared.
    page.erase(page.find(declared), declared.size());
    return page;
  });
}

// The peer: gumbo's tree, walked without recursion, skipping script and
// noscript subtrees (the same as removing them first).
std::string GumboContent(const std::string& page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  std::string text;
  std::vector<const GumboNode*> stack{output->root};
  const GumboNode* body = nullptr;
  // The first walk only looks for the body element. It reads children from elements and documents
  // alone, because the node's `v` is a union and other types hold no child list there.
  while (!stack.empty() && body == nullptr) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) continue;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_BODY) body = node;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    // Children are pushed last to first so that they are popped in document order. The test comes
    // before the decrement, so three children give 2, 1, 0 and an empty list gives no pass,
    // without the unsigned index wrapping.
    for (unsigned i = children.length; i-- > 0;) {
      stack.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
  }
  // The body's own children were pushed when it was found, and its later siblings may be waiting
  // too. The second walk must start from the body alone, or text would be gathered twice.
  stack.clear();
  if (body) stack.push_back(body);
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        // These three node types share the `text` member, where references are already decoded.
        // Nothing is put between the texts of neighbouring blocks.
        text.append(node->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboTag tag = node->v.element.tag;
        // This break leaves the switch before any child is pushed, which drops the whole subtree.
        // A style element in the body is not skipped, so its rules are gathered as text.
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_NOSCRIPT) break;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i-- > 0;) {
          stack.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
        break;
      }
      default:
        break;
    }
  }
  // The nodes and their strings belong to `output`, so it can be freed only after the walk has
  // copied the text out.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return util::TrimHtml(text);
}

void BM_GetContent(benchmark::State& state) {
  const std::string& page = Page(static_cast<size_t>(state.range(0)));
  size_t text = 0;
  for (auto _ : state) text = getContent(page, "body").size();
  // Throughput counts bytes of page read, not of text produced, so it compares directly with
  // BM_Gumbo on the same page.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["text_bytes"] = static_cast<double>(text);  // the same work as the peer?
}

void BM_Gumbo(benchmark::State& state) {
  const std::string& page = Page(static_cast<size_t>(state.range(0)));
  size_t text = 0;
  for (auto _ : state) text = GumboContent(page).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["text_bytes"] = static_cast<double>(text);
}

// The UTF-8 check alone: all that a UTF-8 page pays for the decoding step.
void BM_ValidUtf8(benchmark::State& state) {
  const std::string& page = Page(static_cast<size_t>(state.range(0)));
  bool valid = false;
  for (auto _ : state) {
    valid = base::IsValidUtf8(page);
    benchmark::DoNotOptimize(valid);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["valid"] = valid;
}

// The page text of a GBK page: decoding, then the same work as above.
void BM_GetContentGbk(benchmark::State& state) {
  const std::string& page = GbkPage(static_cast<size_t>(state.range(0)));
  size_t text = 0;
  for (auto _ : state) text = getContent(page, "body", kGbkType).size();
  // These are GBK bytes, fewer than the UTF-8 page has for the same text. Compare times with
  // BM_GetContent rather than bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["text_bytes"] = static_cast<double>(text);
}

// Decoding a GBK page to UTF-8 alone (sniffing included).
void BM_DecodeGbk(benchmark::State& state) {
  const std::string& page = GbkPage(static_cast<size_t>(state.range(0)));
  size_t decoded = 0;
  for (auto _ : state) decoded = html::PageToUtf8(page, kGbkType)->size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["utf8_bytes"] = static_cast<double>(decoded);
}

// Decoding a GBK page that declares nothing: the prescan, the head's meta
// elements, detection and the decoding.
void BM_DecodeUndeclaredGbk(benchmark::State& state) {
  const std::string& page = UndeclaredGbkPage(static_cast<size_t>(state.range(0)));
  size_t decoded = 0;
  // The content type names no charset and the page has no meta element, so the encoding has to
  // come from the page's bytes.
  for (auto _ : state) decoded = html::PageToUtf8(page, "text/html")->size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["utf8_bytes"] = static_cast<double>(decoded);
}

// Its two new steps alone: the head's meta elements, and detection.
void BM_HeadMetaEncoding(benchmark::State& state) {
  const std::string& page = UndeclaredGbkPage(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(html::HeadMetaEncoding(page, html::Declarations::kLegacy));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_DetectEncoding(benchmark::State& state) {
  const std::string& page = UndeclaredGbkPage(static_cast<size_t>(state.range(0)));
  // Starts as UTF-8 so that the gb18030 counter shows 1 only when detection really answered
  // GB18030.
  html::Encoding detected = html::Encoding::kUtf8;
  for (auto _ : state) {
    detected = html::DetectEncoding(page);
    benchmark::DoNotOptimize(detected);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["gb18030"] = detected == html::Encoding::kGb18030;
}

// Arguments are page sizes in bytes: 51200, 512000 and 5242880. BM_Gumbo needs the same three for
// the results to pair up.
BENCHMARK(BM_GetContent)
    ->Arg(50 << 10)
    ->Arg(500 << 10)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidUtf8)->Arg(50 << 10)->Arg(500 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetContentGbk)
    ->Arg(50 << 10)
    ->Arg(500 << 10)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGbk)->Arg(50 << 10)->Arg(500 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUndeclaredGbk)->Arg(50 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadMetaEncoding)->Arg(50 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEncoding)->Arg(50 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gumbo)->Arg(50 << 10)->Arg(500 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

// This defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
