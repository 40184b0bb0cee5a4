// Reading chat answers: the token readers beside the readers that build the
// whole JSON value first (kept for the fuzz targets), on an ordinary reply,
// an ordinary error envelope, and hostile replies at the 1 MiB bound.
#include <string>

#include <benchmark/benchmark.h>

#include "dom_chat_reader.h"
#include "openai/error_reader.h"
#include "openai/reply_reader.h"

namespace {

// A usual completion: about 900 bytes of Chinese text in the first choice.
std::string OrdinaryReply() {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "摘要内容，";
  // The doubled backslashes put JSON escape sequences into the body, not the characters
  // themselves, so a reader has to decode the end of the content instead of only copying it.
  text += "\\n\\u201c\\u201d";
  return R"({"id":"chatcmpl-8abc","object":"chat.completion","created":1700000000,)"
         R"("model":"gpt-3.5-turbo-0613","choices":[{"index":0,"message":{"role":"assistant",)"
         R"("content":")" +
         text +
         R"("},"logprobs":null,"finish_reason":"stop"}],"usage":{"prompt_tokens":1210,)"
         R"("completion_tokens":310,"total_tokens":1520},"system_fingerprint":"fp_44709d6fcb"})";
}

const std::string kEnvelope =
    R"({"error":{"message":"Rate limit reached for gpt-3.5-turbo in organization org-x on )"
    R"(requests per min (RPM): Limit 3, Used 3, Requested 1.","type":"requests",)"
    R"("param":null,"code":"rate_limit_exceeded"}})";

constexpr std::size_t kBound = 1 << 20;

// Repeats the middle piece while one more copy and the end still fit in kBound, so a body stays
// within the bound and falls short of it by less than one piece. For kNulls, 209714 copies of five
// bytes plus the last four make 1048574 of 1048576 bytes. The repeated piece must not be empty, or
// the loop would not end.
std::string Hostile(const std::string& start, const std::string& repeated, const std::string& end) {
  std::string body = start;
  while (body.size() + repeated.size() + end.size() <= kBound) body += repeated;
  return body + end;
}

const std::string kOrdinary = OrdinaryReply();
// The end supplies a last element without a comma, so this body is well-formed JSON and has to be
// read through to its last byte.
const std::string kEmptyChoices = Hostile(R"({"choices":[)", "{},", "{}]}");
// A bare list is not one JSON value: the first null is complete after four bytes and a comma
// follows it.
const std::string kNulls = Hostile("", "null,", "null");
// One-byte pieces fill the bound exactly with arrays that are opened and not closed, about a
// million levels deep.
const std::string kDeep = Hostile(R"({"future":)", "[", "");

template <typename Read>
void Run(benchmark::State& state, const std::string& body, Read read) {
  // The body is built before the loop, so only the read is timed.
  for (auto _ : state) benchmark::DoNotOptimize(read(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// Each reader is reduced to a flag or a length inside the lambda, so the value it built is also
// destroyed within the timed call.
auto token = [](const std::string& body) { return openai::ReadReply(body).ok(); };
auto dom = [](const std::string& body) { return dom_reader::ReadReply(body).ok(); };
auto token_error = [](const std::string& body) { return openai::ReadErrorMessage(body).size(); };
auto dom_error = [](const std::string& body) { return dom_reader::ReadErrorMessage(body).size(); };

void BM_Reply_Ordinary_Token(benchmark::State& s) { Run(s, kOrdinary, token); }
void BM_Reply_Ordinary_Dom(benchmark::State& s) { Run(s, kOrdinary, dom); }
void BM_Error_Envelope_Token(benchmark::State& s) { Run(s, kEnvelope, token_error); }
void BM_Error_Envelope_Dom(benchmark::State& s) { Run(s, kEnvelope, dom_error); }
void BM_Reply_EmptyChoices1MiB_Token(benchmark::State& s) { Run(s, kEmptyChoices, token); }
void BM_Reply_EmptyChoices1MiB_Dom(benchmark::State& s) { Run(s, kEmptyChoices, dom); }
void BM_Reply_Nulls1MiB_Token(benchmark::State& s) { Run(s, kNulls, token); }
void BM_Reply_Nulls1MiB_Dom(benchmark::State& s) { Run(s, kNulls, dom); }
void BM_Reply_Deep1MiB_Token(benchmark::State& s) { Run(s, kDeep, token); }
void BM_Reply_Deep1MiB_Dom(benchmark::State& s) { Run(s, kDeep, dom); }

BENCHMARK(BM_Reply_Ordinary_Token);
BENCHMARK(BM_Reply_Ordinary_Dom);
BENCHMARK(BM_Error_Envelope_Token);
BENCHMARK(BM_Error_Envelope_Dom);
BENCHMARK(BM_Reply_EmptyChoices1MiB_Token);
BENCHMARK(BM_Reply_EmptyChoices1MiB_Dom);
BENCHMARK(BM_Reply_Nulls1MiB_Token);
BENCHMARK(BM_Reply_Nulls1MiB_Dom);
BENCHMARK(BM_Reply_Deep1MiB_Token);
BENCHMARK(BM_Reply_Deep1MiB_Dom);

}  // namespace

BENCHMARK_MAIN();
