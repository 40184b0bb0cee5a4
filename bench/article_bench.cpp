// Article text against body text, in process, on saved real pages: what
// article mode adds to the page text (the parse is shared by both).
//
//   build/article_bench [--benchmark_min_time=2]
//
// The pages are those of the article-text development sets beside the
// project (../shared/article-text/*/pages/*.html.gz), or of the folders
// named in NEWSBRIEF_BENCH_PAGES (separated by ':'). Without pages the
// benchmarks report an error and time nothing.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "page_text/get_content.h"

namespace {

std::string Gunzip(const std::filesystem::path& path) {
  std::string out;
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return out;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return out;
}

std::vector<std::filesystem::path> PageFolders() {
  std::vector<std::filesystem::path> folders;
  if (const char* named = std::getenv("NEWSBRIEF_BENCH_PAGES")) {
    std::string list = named;
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(':', start), list.size());
      if (end > start) folders.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
    return folders;
  }
  std::error_code error;
  for (const auto& set : std::filesystem::directory_iterator(NEWSBRIEF_ARTICLE_SETS, error)) {
    if (std::filesystem::is_directory(set.path() / "pages"))
      folders.push_back(set.path() / "pages");
  }
  return folders;
}

const std::vector<std::string>& Pages() {
  static const std::vector<std::string> kPages = [] {
    std::vector<std::string> all;
    for (const auto& folder : PageFolders()) {
      std::error_code error;
      for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        if (file.path().extension() == ".gz") all.push_back(Gunzip(file.path()));
      }
    }
    return all;
  }();
  return kPages;
}

void PageText(benchmark::State& state, PageTextMode mode) {
  const std::vector<std::string>& pages = Pages();
  if (pages.empty()) {
    state.SkipWithError("no pages: see the top of bench/article_bench.cpp");
    return;
  }
  size_t page_bytes = 0;
  for (const std::string& page : pages) page_bytes += page.size();
  size_t text_bytes = 0;
  for (auto _ : state) {
    text_bytes = 0;
    for (const std::string& page : pages) text_bytes += getContent(page, "body", {}, mode).size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page_bytes));
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["text_bytes"] = static_cast<double>(text_bytes);
}

void BM_BodyText(benchmark::State& state) { PageText(state, PageTextMode::kBody); }
void BM_ArticleText(benchmark::State& state) { PageText(state, PageTextMode::kArticle); }

BENCHMARK(BM_BodyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
