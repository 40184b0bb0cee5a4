// What running page text in a child process costs: getContent called
// directly against the same call through base::ChildTask::Run, on article
// pages of 50 KB and 500 KB, and the bare fork-and-reap with a caller that
// holds little or much memory.
//
//   build/child_task_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/child_task.h"
#include "page_text/get_content.h"

namespace {

// An article page of about `size` bytes: navigation, paragraphs of mixed
// Chinese and English words, inline scripts and markup, like the whole-run
// benchmark's site serves.
std::string ArticlePage(size_t size) {
  static const char* const kWords[] = {"城市", "交通", "新闻", "经济", "发展", "科技", "研究",
                                       "文化", "教育", "市民", "the",  "of",   "news", "city"};
  uint64_t state = 7;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  };
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=utf-8><title>Article</title>"
      "<style>.a{color:red}</style><script>var cfg={page:1};</script></head><body>"
      "<div class=wrap><nav><ul>";
  for (int i = 0; i < 30; ++i) page += "<li><a href='/s/" + std::to_string(i) + "'>section</a>";
  page += "</ul></nav><article>";
  while (page.size() < size) {
    page += "<div><p>";
    for (int w = 0; w < 80; ++w) (page += kWords[next() % 14]) += ' ';
    page += "</p><script>track(1)</script><span><b>note</b> <i>2</i></span></div>\n";
  }
  return page + "</article></div></body></html>";
}

void BM_GetContentDirect(benchmark::State& state) {
  const std::string page = ArticlePage(static_cast<size_t>(state.range(0)) << 10);
  size_t text = 0;
  for (auto _ : state) text = getContent(page, "body").size();
  state.counters["text_bytes"] = static_cast<double>(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_GetContentDirect)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_GetContentInChild(benchmark::State& state) {
  const std::string page = ArticlePage(static_cast<size_t>(state.range(0)) << 10);
  const base::ChildLimits limits;
  size_t text = 0;
  for (auto _ : state) {
    base::Result<std::string> got =
        base::ChildTask::Run([&page] { return getContent(page, "body"); }, limits);
    if (!got) {
      state.SkipWithError(got.error().text.c_str());
      return;
    }
    text = got->size();
  }
  state.counters["text_bytes"] = static_cast<double>(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_GetContentInChild)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The fixed cost: a child that returns nothing, with the caller holding
// `range(0)` MiB of touched memory (page tables to copy at the fork).
void BM_EmptyChild(benchmark::State& state) {
  std::vector<char> held(static_cast<size_t>(state.range(0)) << 20, 1);
  const base::ChildLimits limits;
  for (auto _ : state) {
    base::Result<std::string> got = base::ChildTask::Run([] { return std::string(); }, limits);
    if (!got) {
      state.SkipWithError(got.error().text.c_str());
      return;
    }
  }
  benchmark::DoNotOptimize(held.data());
}
BENCHMARK(BM_EmptyChild)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
