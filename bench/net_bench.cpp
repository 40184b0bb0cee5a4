// The HTTP client: gzip decoding throughput, whole fetches from a local site
// over the kept connection (request fields, libcurl transfer, decoding), and
// several fetches in flight at once.
//
//   build/net_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/gzip_decoder.h"
#include "net/http_client.h"
#include "support/gzip.h"
#include "support/http_server.h"

namespace {

// Page-like text: repeated markup with varying numbers.
std::string PageText(size_t size) {
  std::string page;
  for (int i = 0; page.size() < size; ++i) {
    page += "<div class=\"item\"><a href=\"/news/" + std::to_string(i * 7919 % 100000) +
            ".html\">新闻标题 " + std::to_string(i) + "</a><p>正文内容，第" + std::to_string(i) +
            "段。</p></div>\n";
  }
  page.resize(size);
  return page;
}

void BM_GzipDecode(benchmark::State& state) {
  std::string plain = PageText(static_cast<size_t>(state.range(0)));
  std::string packed = testsupport::Gzip(plain);
  for (auto _ : state) {
    net::GzipDecoder decoder;
    std::string out;
    // Fed in 16 KiB pieces, as a transfer delivers them.
    for (size_t at = 0; at < packed.size(); at += 16384) {
      benchmark::DoNotOptimize(
          decoder.Feed(std::string_view(packed).substr(at, 16384), out, 1 << 30));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_GzipDecode)->Arg(64 << 10)->Arg(4 << 20);

void BM_FetchOverKeptConnection(benchmark::State& state) {
  bool gzip = state.range(1) != 0;
  std::string plain = PageText(static_cast<size_t>(state.range(0)));
  std::string body = gzip ? testsupport::Gzip(plain) : plain;
  testsupport::HttpServer server([&](const testsupport::HttpRequest&) {
    testsupport::HttpReply reply = testsupport::HttpReply::Text(200, body);
    if (gzip) reply.headers.push_back({"Content-Encoding", "gzip"});
    return reply;
  });
  net::Request request;
  request.url = server.Url("/page");
  for (auto _ : state) {
    net::Exchange exchange = net::Send(request);
    if (!exchange.response || exchange.response->body.size() != plain.size()) {
      state.SkipWithError("fetch failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plain.size()));
  state.counters["connections"] = server.Connections();
}
BENCHMARK(BM_FetchOverKeptConnection)
    ->Args({16 << 10, 0})
    ->Args({16 << 10, 1})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->UseRealTime();

// Eight pages from a site that takes 2 ms to answer each, with `in flight`
// sends at once (1: one after another) on the shared pool.
void BM_EightPagesWithSendsInFlight(benchmark::State& state) {
  size_t in_flight = static_cast<size_t>(state.range(0));
  std::string page = PageText(16 << 10);
  testsupport::HttpServer server([&](const testsupport::HttpRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return testsupport::HttpReply::Text(200, page);
  });
  net::Request request;
  request.url = server.Url("/page");
  for (auto _ : state) {
    size_t started = 0, ended = 0;
    bool failed = false;
    auto start_next = [&] {
      ++started;
      net::StartSend(request, [&](net::Exchange exchange) {
        ++ended;
        failed |= !exchange.response || exchange.response->body.size() != page.size();
      });
    };
    while (started < in_flight) start_next();
    while (ended < 8) {
      size_t before = ended;
      net::DriveSends(std::chrono::milliseconds(100));
      for (size_t i = before; i < ended && started < 8; ++i) start_next();
    }
    if (failed) {
      state.SkipWithError("fetch failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 8);
  state.counters["connections"] = server.Connections();
}
BENCHMARK(BM_EightPagesWithSendsInFlight)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
