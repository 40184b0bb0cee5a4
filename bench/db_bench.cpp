// The news store against a real local MariaDB server: one save (five
// requests, four answered), a save that sends its content as long data, and
// the batch select of 100 rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "db/handle.h"
#include "support/mariadb_server.h"

namespace {

testsupport::MariaDbServer& Server() {
  // Created on the first call and shared by the benchmarks in this process. They call it before
  // their timing loops, so starting the server and creating the table are not measured.
  static auto* server = [] {
    auto* s = new testsupport::MariaDbServer();
    if (!s->ok()) std::fprintf(stderr, "%s\n", s->error().c_str());
    s->Execute(
        "CREATE DATABASE rental; CREATE TABLE rental.t_news (id BIGINT AUTO_INCREMENT PRIMARY KEY,"
        " url TEXT, brief TEXT, status VARCHAR(16), content LONGTEXT)");
    s->CreateUser("bench", "bench-pw");
    return s;
  }();
  return *server;
}

std::unique_ptr<db::Handle> OpenHandle() {
  db::ConnectionSettings settings;
  settings.host = Server().host();
  settings.port = Server().port();
  settings.user = "bench";
  settings.password = "bench-pw";
  auto handle = std::make_unique<db::Handle>(settings);
  // An open error is printed and the handle is returned all the same; the benchmarks themselves
  // check Save's error and the number of rows selected.
  if (auto error = handle->Open(std::source_location::current()))
    std::fprintf(stderr, "%s\n", error->text.c_str());
  return handle;
}

void BM_Save(benchmark::State& state) {
  const size_t content_bytes = static_cast<size_t>(state.range(0));
  // Both benchmarks use the same table, so each clears it first. The one row inserted here has the
  // id that the record below saves to.
  Server().Execute(
      "DELETE FROM rental.t_news; INSERT INTO rental.t_news (id,status) VALUES (1,'Pending')");
  auto handle = OpenHandle();
  model::TNew record;
  record.ID = 1;
  record.Url = "http://news.example/1";
  record.Content.assign(content_bytes, 'x');
  record.Status = "Activated";
  int64_t n = 0;
  for (auto _ : state) {
    record.Brief = "brief " + std::to_string(++n);  // a change every time: no fallback
    if (auto error = handle->Save(record, std::source_location::current())) {
      // The loop must be left once the run is marked as failed, or the failed save would be
      // repeated.
      state.SkipWithError(error->text.c_str());
      break;
    }
  }
  // Only the content counts as bytes processed, not the URL, brief or status.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content_bytes));
}
BENCHMARK(BM_Save)->Arg(300)->Arg(10'000)->Arg(700'000)->Unit(benchmark::kMicrosecond);

void BM_SelectHundred(benchmark::State& state) {
  // The recursive query counts from 1 to 100 and gives one Pending row per number, each with
  // range(0) bytes of content, so the server makes the data itself.
  std::string fill =
      "DELETE FROM rental.t_news; INSERT INTO rental.t_news (url,status,content) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100) "
      "SELECT 'u','Pending',REPEAT('y'," +
      std::to_string(state.range(0)) + ") FROM n";
  if (std::string error = Server().Execute(fill); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto handle = OpenHandle();
  for (auto _ : state) {
    db::Selected selected = handle->SelectPending(100, std::source_location::current());
    // The byte rate below assumes 100 full rows, so a shorter result must not pass as a fast one.
    if (selected.records.size() != 100) {
      state.SkipWithError("expected 100 records");
      break;
    }
    benchmark::DoNotOptimize(selected);
  }
  // With the argument 10'000 this is 1,000,000 content bytes per iteration.
  state.SetBytesProcessed(state.iterations() * 100 * state.range(0));
}
BENCHMARK(BM_SelectHundred)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
