// The UTF-8 validity check, on the forms the standard names and on the
// edges of its eight-byte ASCII steps.
#include "base/utf8.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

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
// right at the end, whatever the run's length against the word size and the
// 32- and 64-byte steps.
TEST(IsValidUtf8, FindsTheBadByteAtEveryOffset) {
  for (size_t length = 0; length < 140; ++length) {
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

// What stepping sequence by sequence counts: multi-byte sequences, and bad
// bytes.
Utf8Census StepwiseCount(std::string_view text) {
  Utf8Census census;
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) ++census.bad;
    if (length > 1) ++census.sequences;
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return census;
}

// The whole-text check and the count, with their word-at-a-time and
// three-byte short paths, agree with stepping sequence by sequence, on random
// mixes of ASCII, valid sequences and broken ones.
TEST(IsValidUtf8, AgreesWithTheSequenceCheck) {
  std::mt19937 rng(20261220);
  const std::string pieces[] = {"a", "<p>", "中", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8",
                                "\x80", "\xFF", "\xED\xA0\x80", "\xC0\x80", "abcdefgh",
                                "\xF4\x90\x80\x80",
                                // Three-byte forms whose second byte has a narrower range.
                                "\xE0\xA0\x80", "\xED\x9F\xBF", "\xE0\x80\x80", "中文中文"};
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 24);
    for (int i = 0; i < count; ++i) {
      // Mostly valid pieces, so that whole valid texts come up often.
      const size_t pick = rng() % 8 == 0 ? rng() % std::size(pieces) : rng() % 5;
      text += pieces[pick];
    }
    EXPECT_EQ(IsValidUtf8(text), ReplaceInvalidUtf8(text) == text) << text;
    const Utf8Census got = CountUtf8(text), want = StepwiseCount(text);
    EXPECT_EQ(got.sequences, want.sequences) << text;
    EXPECT_EQ(got.bad, want.bad) << text;
  }
}

// The plain encoding of a code point, written out from the standard's table.
std::string Encode(char32_t c) {
  auto bits = [&](int shift, unsigned lead) {
    return static_cast<char>(lead | ((c >> shift) & 0x3F));
  };
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), bits(0, 0x80)};
  if (c < 0x10000) return {static_cast<char>(0xE0 | (c >> 12)), bits(6, 0x80), bits(0, 0x80)};
  return {static_cast<char>(0xF0 | (c >> 18)), bits(12, 0x80), bits(6, 0x80), bits(0, 0x80)};
}

TEST(Utf8Sequence, MeasuresAndDecodesEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::string sequence = Encode(c);
    const auto shown = static_cast<uint32_t>(c);
    if (c >= 0xD800 && c <= 0xDFFF) {
      ASSERT_EQ(Utf8SequenceLength(sequence), 0u) << shown;
    } else {
      ASSERT_EQ(Utf8SequenceLength(sequence + "x"), sequence.size()) << shown;
      ASSERT_EQ(static_cast<uint32_t>(Utf8CodePoint(sequence)), shown);
    }
  }
}

TEST(Utf8Sequence, FindsNoneWhereTheFirstByteStartsNone) {
  const char* const bad[] = {
      "",
      "\x80",
      "\xBF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xE4\xB8",
      "\xE4\xB8x",
      "\xC3(",
  };
  for (const char* text : bad) EXPECT_EQ(Utf8SequenceLength(text), 0u) << text;
}

// Counting up to a bound stops where ASCII and the rest meet after it.
TEST(CountUtf8, StopsSoonAfterTheBound) {
  const std::string text = "中\xFF abc 中\xFF de";
  const Utf8Census all = CountUtf8(text), some = CountUtf8(text, 2);
  EXPECT_EQ(all.sequences, 2u);
  EXPECT_EQ(all.bad, 2u);
  EXPECT_EQ(some.sequences, 1u);
  EXPECT_EQ(some.bad, 1u);
}

TEST(ReplaceInvalidUtf8, ReplacesEachBadByteOnItsOwn) {
  const std::string r(kReplacementCharacter);
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"中文 \xF0\x9F\x98\x80 ok", "中文 \xF0\x9F\x98\x80 ok"},
      {"a\xE4\xB8x", "a" + r + r + "x"},       // a cut sequence: each byte
      {"\xED\xA0\x80", r + r + r},             // a surrogate
      {"\xC0\xAF\xFF", r + r + r},             // overlong, then no lead at all
      {"\xE4\xB8\xE4\xB8\xAD", r + r + "中"},  // the next byte is looked at afresh
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ReplaceInvalidUtf8(text), want) << text;
}

}  // namespace
}  // namespace base
