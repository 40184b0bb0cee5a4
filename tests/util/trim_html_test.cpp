/*
 * Runs a table of inputs through util::TrimHtml and compares each result byte for byte, pinning
 * down which whitespace is removed and which must survive.
 */
#include "util/trim_html.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  std::string data;
  std::string want;
};

TEST(TrimHtml, CleansLines) {
  // Only spaces are trimmed; a line left empty or as a single CR vanishes, so "  \r " goes but
  // "a\r" keeps its CR.
  const Case cases[] = {
      {"empty", "", ""},
      {"only line feeds and spaces", "\n  \n \n\n", ""},
      {"spaces trimmed at both ends", "  a b  \n c ", "a b\nc"},
      {"tabs stay, also before text", "\t\n\t a\t", "\t\n\t a\t"},
      {"a lone CR is dropped, with or without spaces", "a\n\r\n  \r \nb", "a\nb"},
      {"a CR after text stays", "a\r\nb", "a\r\nb"},
      {"two CRs stay", "\r\r", "\r\r"},
      {"no-break spaces stay", "\xC2\xA0\n", "\xC2\xA0"},
      {"invalid UTF-8 passes through", " \xFF\xFE ", "\xFF\xFE"},
      {"no line feed at the ends", "\n\nx\n\n", "x"},
  };
  // EXPECT_EQ doesn't stop the loop, so one run reports every failing row, identified by its what
  // text.
  for (const Case& c : cases) EXPECT_EQ(util::TrimHtml(c.data), c.want) << c.what;
}

}  // namespace
