// URL handling and the texts of the client's errors.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "base/redact.h"
#include "net/error_text.h"
#include "net/url.h"

namespace net {
namespace {

TEST(QuoteTest, EscapesLikeAGoQuotedString) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://a/b?c=d", "\"http://a/b?c=d\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"tab\tline\nret\r", "\"tab\\tline\\nret\\r\""},
      {std::string("nul\0x\x7f", 6), "\"nul\\x00x\\x7f\""},
      {"新闻/ü", "\"新闻/ü\""},              // printable UTF-8 stays
      {"bad\xff\xc3", "\"bad\\xff\\xc3\""},  // bytes that are not UTF-8
      {"nb\xc2\xa0sp", "\"nb\\u00a0sp\""},   // invisible code points
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(Quote(text), quoted) << text;
}

TEST(RedactPasswordTest, HidesOnlyThePassword) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://u:p@h/x", "http://u:***@h/x"},
      // The last "@" ends the password, since a password may hold one unescaped.
      {"https://user:p%40ss@host:8443/a@b", "https://user:***@b"},
      {"http://u@h/", "http://u@h/"},
      {"http://h/?q=a:b@c", "http://h/?q=a:b@c"},
      {"not a url", "not a url"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(base::RedactUrl(url), shown) << url;
}

TEST(OperationWordTest, CapitalisesTheMethod) {
  EXPECT_EQ(OperationWord("GET"), "Get");
  EXPECT_EQ(OperationWord("POST"), "Post");
  EXPECT_EQ(OperationWord(""), "Get");
}

TEST(AuthorityInTest, EndsAtTheFirstPathQueryOrFragment) {
  const struct {
    const char* url;
    const char* marker;
    std::optional<std::string_view> authority;
  } cases[] = {
      {"http://u:p@host:8080/a@b", "://", "u:p@host:8080"},
      {"http://host?q=/x", "://", "host"},
      {"http://host#f", "://", "host"},
      {"http://host", "://", "host"},
      {"http://", "://", ""},
      {"//host/x", "//", "host"},
      {"//host/x", "://", std::nullopt},
      {"mailto:a@b", "//", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthorityIn(c.url, c.marker), c.authority) << c.url << " " << c.marker;
  }
}

TEST(ParseRequestUrlTest, HostFieldKeepsThePortAsWrittenAndDropsAnEmptyOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://Example.com/x", "Example.com"},  {"http://example.com:8080/x", "example.com:8080"},
      {"http://example.com:/x", "example.com"}, {"http://u:p@example.com:81", "example.com:81"},
      {"https://[::1]:8443/", "[::1]:8443"},
  };
  for (const auto& [url, authority] : cases) {
    base::Result<UrlParts> parts = ParseRequestUrl(url, "Get");
    ASSERT_TRUE(parts) << url << ": " << parts.error().text;
    EXPECT_EQ(parts->authority, authority) << url;
  }
  EXPECT_EQ(ParseRequestUrl("HTTPS://h/", "Get")->scheme, "https");
  EXPECT_EQ(ParseRequestUrl("http://u:p%3Aw@h/", "Get")->password, "p:w");
  // The last "@" of the authority ends the user information.
  base::Result<UrlParts> ats = ParseRequestUrl("http://me@corp:p@ss@h:81/x?y", "Get");
  ASSERT_TRUE(ats) << ats.error().text;
  EXPECT_EQ(ats->user, "me@corp");
  EXPECT_EQ(ats->password, "p@ss");
  EXPECT_EQ(ats->authority, "h:81");
  EXPECT_EQ(ats->curl_url, "http://h:81/x?y");
}

// With user information or a ":" in the authority, an "@" after it makes a
// second reading, in which a password holding "/", "?" or "#" unescaped ends
// there and the host follows it: nothing is sent, and the URL is shown the
// second way, its would-be password hidden. Without either it is a URL like
// any other.
TEST(ParseRequestUrlTest, RefusesAUrlThatReadsTwoWays) {
  const std::pair<std::string, std::string> refused[] = {
      {"http://bu:Ba@127.0.0.1:1/Tail9@127.0.0.1:2/v1", "http://bu:***@127.0.0.1:2/v1"},
      {"http://u:123/x@host/", "http://u:***@host/"},
      {"https://u:p?w#d@host/", "https://u:***@host/"},
      {"http://u@host/a@b", "http://u@host/a@b"},
      {"http://me@corp:p@ss@h:81/x@y", "http://me@corp:***@y"},
      {"http://site:8080/share?to=a@b.example", "http://site:***@b.example"},
      {"http://[::1]:8080/#@x", "http://[::1]:***@x"},
      {"HTTP://U:P@H/@", "HTTP://U:***@"},
  };
  for (const auto& [url, shown] : refused) {
    base::Result<UrlParts> parts = ParseRequestUrl(url, "Get");
    ASSERT_FALSE(parts) << url;
    EXPECT_EQ(parts.error().text,
              "Get \"" + shown + "\": the URL reads two ways; percent-encode the password");
  }
  const std::pair<std::string, std::string> ordinary[] = {
      {"http://news.example/share?to=a@b.example", "news.example"},
      {"https://medium.example/@writer/story", "medium.example"},
      {"http://[::1]/a@b", "::1"},
      {"http://u:p@host/x?y#z", "host"},
      {"http://u:p%2Fx%40y@host/", "host"},
  };
  for (const auto& [url, host] : ordinary) {
    base::Result<UrlParts> parts = ParseRequestUrl(url, "Get");
    ASSERT_TRUE(parts) << url << ": " << parts.error().text;
    EXPECT_EQ(parts->host, host) << url;
  }
}

TEST(ParseRequestUrlTest, TheUrlIsSentAsGiven) {
  // Dot segments stay; spaces are escaped in the target; the fragment is not sent.
  EXPECT_EQ(ParseRequestUrl("http://h/a/../b/./c?x=1#frag", "Get")->curl_url,
            "http://h/a/../b/./c?x=1");
  EXPECT_EQ(ParseRequestUrl("http://h/a b", "Get")->curl_url, "http://h/a%20b");
  EXPECT_EQ(ParseRequestUrl("http://u:p@h/", "Get")->curl_url, "http://h/");
}

TEST(ResolveReferenceTest, ResolvesRelativeLocations) {
  const std::pair<std::string, std::string> cases[] = {
      {"/root", "http://h:81/root"},
      {"next", "http://h:81/a/next"},
      {"../up?q", "http://h:81/up?q"},
      {"//other.example/p", "http://other.example/p"},
      {"https://s.example/", "https://s.example/"},
      {"?only=query", "http://h:81/a/b?only=query"},
  };
  for (const auto& [location, resolved] : cases) {
    base::Result<std::string> url = ResolveReference("http://h:81/a/b", location);
    ASSERT_TRUE(url) << location;
    EXPECT_EQ(*url, resolved) << location;
  }
}

}  // namespace
}  // namespace net
