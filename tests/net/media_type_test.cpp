// The media type a Content-Type value declares.
#include "net/media_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace net {
namespace {

TEST(MediaTypeTest, EssenceAsBrowsersParseIt) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"text/html", "text/html"},
      {"Text/HTML; Charset=UTF-8", "text/html"},
      {" \t text/html \r\n", "text/html"},
      {"text/html ;charset=utf-8", "text/html"},
      {"text/html;", "text/html"},
      {"application/vnd.api+json", "application/vnd.api+json"},
      {"a/b/c", std::nullopt},  // "/" is no token character
      {"text /html", std::nullopt},
      {"text/ html", std::nullopt},
      {"text/html, text/plain", std::nullopt},
      {"text", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"t\xc3\xa9xt/html", std::nullopt},
      {std::string("text/ht\0ml", 10), std::nullopt},
  };
  for (const auto& [value, essence] : cases) {
    EXPECT_EQ(MediaTypeEssence(value), essence) << value;
  }
}

}  // namespace
}  // namespace net
