// The UTF-8 validity check, on the forms the standard names and on the
// edges of its eight-byte ASCII steps.
#include "base/utf8.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "openai/utf8.h"

namespace base {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xC2\x80 \xDF\xBF", true},
      {"\xE0\xA0\x80 中文 \xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
      {"\xEF\xBB\xBF<p>", true},
      {"\x80", false},              // a continuation byte alone
      {"\xC0\xAF", false},          // overlong '/'
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE4\xB8", false},  // cut off by the end
      {"\xE4\xB8x", false},
      {"\xD6\xD0\xCE\xC4", false},  // GBK
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

// A bad byte anywhere in or after a run of ASCII, and a sequence cut off
// right at the end, whatever the run's length against the word size.
TEST(IsValidUtf8, FindsTheBadByteAtEveryOffset) {
  for (size_t length = 0; length < 40; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_TRUE(IsValidUtf8(ascii + "中" + ascii)) << length;
    EXPECT_FALSE(IsValidUtf8(ascii + "\xE4\xB8")) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string bad = ascii;
      bad[at] = '\xFF';
      EXPECT_FALSE(IsValidUtf8(bad)) << length << " " << at;
    }
  }
}

// Agrees with the per-sequence check the chat request uses, on random mixes
// of ASCII, valid sequences and broken ones.
TEST(IsValidUtf8, AgreesWithTheSequenceCheck) {
  std::mt19937 rng(20261220);
  const std::string pieces[] = {
      "a",    "<p>",  "中",           "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8",
      "\x80", "\xFF", "\xED\xA0\x80", "\xC0\x80", "abcdefgh",         "\xF4\x90\x80\x80"};
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 24);
    for (int i = 0; i < count; ++i) {
      // Mostly valid pieces, so that whole valid texts come up often.
      const size_t pick = rng() % 8 == 0 ? rng() % std::size(pieces) : rng() % 5;
      text += pieces[pick];
    }
    EXPECT_EQ(IsValidUtf8(text), openai::ReplaceInvalidUtf8(text) == text) << text;
  }
}

}  // namespace
}  // namespace base
