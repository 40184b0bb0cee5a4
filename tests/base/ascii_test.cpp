// The ASCII helpers: letters only are folded, bytes beyond ASCII and the
// locale are left alone, and each trim stops at the characters it is given.
#include "base/ascii.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace base {
namespace {

using namespace std::string_view_literals;

TEST(AsciiLower, FoldsLettersOnly) {
  EXPECT_EQ(AsciiLower("Content-TYPE: Text/HTML; 中文 \xC3\x89 [@`{]"),
            "content-type: text/html; 中文 \xC3\x89 [@`{]");
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiLower('\xC9'), '\xC9');
}

TEST(EqualsIgnoringAsciiCase, ComparesWholeTextsByteForByte) {
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"gzip", "GZip", true},
      {"", "", true},
      {"gzip", "gzip ", false},
      {"gzip", "gzi", false},
      {"\xC3\xA9", "\xC3\x89", false},  // é and É: not ASCII letters
      {"@", "`", false},                // differ by the case bit, but are not letters
      {"[", "{", false},
      {"Host\0x"sv, "host\0y"sv, false},  // nothing stops at a NUL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(HasControlCharacters, FindsC0AndDel) {
  EXPECT_FALSE(HasControlCharacters("plain text, 中文 and \xC2\x80"));
  EXPECT_FALSE(HasControlCharacters(""));
  for (char c : {'\0', '\t', '\n', '\r', '\x1B', '\x1F', '\x7F'}) {
    EXPECT_TRUE(HasControlCharacters("key" + std::string(1, c) + "rest")) << int(c);
  }
}

TEST(Trim, StopsAtTheCharactersGiven) {
  EXPECT_EQ(Trim(" \t\r\n\v\f value \f\v\n\r\t ", kAsciiWhitespace), "value");
  EXPECT_EQ(Trim("\v value \v", " \t\r\n"), "\v value \v");
  EXPECT_EQ(Trim("   ", kAsciiWhitespace), "");
  EXPECT_EQ(Trim("", kAsciiWhitespace), "");
  EXPECT_EQ(Trim(" a b ", " "), "a b");
  EXPECT_EQ(TrimStart("\t value \r\n", " \t"), "value \r\n");
  EXPECT_EQ(TrimEnd("\t value \r\n", " \t\r\n"), "\t value");
  EXPECT_EQ(TrimEnd(" \r\n", " \t\r\n"), "");
}

}  // namespace
}  // namespace base
