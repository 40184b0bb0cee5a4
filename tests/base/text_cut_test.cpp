// Cutting a text to a bound: at a line end in the last fifth, else at a
// character boundary, never past the bound.
#include "base/text_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(CutTextTest, CutsAtALineEndInTheLastFifthElseAtACharacterBoundary) {
  const std::string han = "\xe4\xb8\xad";       // 3 bytes
  const std::string grin = "\xf0\x9f\x98\x80";  // 4 bytes
  struct Case {
    const char* name;
    std::string text;
    size_t max;
    std::string kept;
  };
  const Case cases[] = {
      {"fits", "short\ntext", 10, "short\ntext"},
      {"fits exactly", std::string(10, 'a'), 10, std::string(10, 'a')},
      {"no line end: at the bound", std::string(20, 'a'), 10, std::string(10, 'a')},
      // Bound 10: the last fifth starts at byte 8.
      {"line end in the last fifth", "aaaaaaaa\nbbbbbb", 10, "aaaaaaaa"},
      {"line end right at the bound", "aaaaaaaaaa\nbbbb", 10, "aaaaaaaaaa"},
      {"the last of several line ends", "a\naaaaaaa\nb\nbbbb", 10, "a\naaaaaaa"},
      {"CR LF taken as one line end", "aaaaaaaa\r\nbbbbbb", 10, "aaaaaaaa"},
      {"line end before the last fifth", "aaaaaaa\nbbbbbbbb", 10, "aaaaaaa\nbb"},
      {"line end past the bound", "aaaaaaaaaaaa\nbb", 10, "aaaaaaaaaa"},
      {"Han character across the bound", "aaaaaaaaa" + han + "b", 10, "aaaaaaaaa"},
      {"Han character across the bound by one", "aaaaaaaa" + han + "b", 10, "aaaaaaaa"},
      {"Han character ending at the bound", "aaaaaaa" + han + "b", 10, "aaaaaaa" + han},
      {"four-byte character across the bound", "aaaaaaa" + grin + "b", 10, "aaaaaaa"},
      {"Chinese text", han + han + han + han + han, 10, han + han + han},
      // Bytes that are not UTF-8 are characters of their own.
      {"stray continuation bytes at the bound", "aaaaaaaaa\x80\x80\x80\x80", 10, "aaaaaaaaa\x80"},
      {"a lead byte without its continuations", "aaaaaaaaa\xe4z", 10, "aaaaaaaaa\xe4"},
      {"a cut sequence before a whole one", "aaaaaaaa\xe4\xb8" + han, 10, "aaaaaaaa\xe4\xb8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string_view kept = CutText(c.text, c.max);
    EXPECT_EQ(kept, c.kept);
    EXPECT_LE(kept.size(), c.max);
    EXPECT_EQ(kept.data(), c.text.data());
  }
}

}  // namespace
}  // namespace base
