// Chat request bodies: written whole, and made as they are sent (counted
// ahead, then read in libcurl's 64 KiB pieces), for a 2 MiB Chinese article
// and a 2 MiB text of control characters (six bytes each when escaped).
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "openai/request_body.h"

namespace {

constexpr size_t kTextBytes = size_t{2} << 20;

std::string ChineseArticle() {
  const char* words[] = {"城市", "交通", "新闻", "经济", "发展", "科技", "the", "of", "and"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < kTextBytes) text.append(words[random() % 9]).push_back(' ');
  return text;
}

const std::string kChinese = ChineseArticle();
const std::string kControls(kTextBytes, '\x01');

void Written(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::string body = openai::WriteRequestBody(
        openai::ChatCompletionRequest{"gpt-3.5-turbo", {openai::ChatMessage{"user", text}}});
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Streamed(benchmark::State& state, const std::string& text) {
  std::string piece(64 * 1024, '\0');
  for (auto _ : state) {
    auto body = openai::StreamRequestBody("gpt-3.5-turbo", "user", {text});
    std::unique_ptr<net::BodyReader> reader = body->Open();
    while (size_t n = reader->Read(piece.data(), piece.size())) benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(Written, Chinese, kChinese);
BENCHMARK_CAPTURE(Streamed, Chinese, kChinese);
BENCHMARK_CAPTURE(Written, Controls, kControls);
BENCHMARK_CAPTURE(Streamed, Controls, kControls);

}  // namespace

BENCHMARK_MAIN();
