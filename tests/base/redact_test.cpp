// The one routine that hides passwords in URLs, on raw texts that may not
// parse at all.
#include "base/redact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

// Every piece of `secret` four bytes long or longer that shows in `text`.
std::vector<std::string> Leaks(const std::string& text, const std::string& secret) {
  std::vector<std::string> found;
  for (size_t i = 0; i + 4 <= secret.size(); ++i) {
    std::string piece = secret.substr(i, 4);
    if (text.find(piece) != std::string::npos) found.push_back(piece);
  }
  if (secret.size() < 4 && !secret.empty() && text.find(secret) != std::string::npos) {
    found.push_back(secret);
  }
  return found;
}

TEST(RedactUrlTest, HidesThePasswordWhateverItHolds) {
  struct Case {
    std::string raw;
    std::vector<std::string> secrets;  // as written, and decoded where it differs
    std::string shown;
  };
  const Case cases[] = {
      {"http://u:s3cret@h/x", {"s3cret"}, "http://u:***@h/x"},
      // Characters that end the authority for a parser, unescaped in the password.
      {"http://u:pa/ss.word@news.example/v1", {"pa/ss.word"}, "http://u:***@news.example/v1"},
      {"http://u:pa?ss.word@news.example/v1", {"pa?ss.word"}, "http://u:***@news.example/v1"},
      {"http://u:pa#ss.word@news.example/v1", {"pa#ss.word"}, "http://u:***@news.example/v1"},
      {"http://u:pa@ss.word@news.example/v1", {"pa@ss.word"}, "http://u:***@news.example/v1"},
      {"http://u:pa:ss.word@news.example/v1", {"pa:ss.word"}, "http://u:***@news.example/v1"},
      {"https://u:p@s/s?w#o:rd@news.example:8443/v1?q=1",
       {"p@s/s?w#o:rd"},
       "https://u:***@news.example:8443/v1?q=1"},
      // Digits, then a "/": more than a port can hold.
      {"http://u:1234567/89@news.example/", {"1234567/89"}, "http://u:***@news.example/"},
      // Percent-escapes stay hidden in both forms.
      {"http://u:p%2Fss%40wd@news.example/",
       {"p%2Fss%40wd", "p/ss@wd"},
       "http://u:***@news.example/"},
      // No scheme.
      {"//u:s3cret@news.example/", {"s3cret"}, "//u:***@news.example/"},
      // Broken ports and hosts after the password.
      {"http://u:s3cret@news.example:99999999/", {"s3cret"}, "http://u:***@news.example:99999999/"},
      {"http://u:s3cret@news.example:8o8o/", {"s3cret"}, "http://u:***@news.example:8o8o/"},
      {"http://u:s3cret@proxy host:1", {"s3cret"}, "http://u:***@proxy host:1"},
      // IPv6 hosts.
      {"http://u:s3cret@[::1]:8080/x", {"s3cret"}, "http://u:***@[::1]:8080/x"},
      {"http://u:s3cret@[::1/x", {"s3cret"}, "http://u:***@[::1/x"},
      // A user name holding "@", an empty password, upper case, control characters.
      {"http://me@corp.example:s3cret@news.example/",
       {"s3cret"},
       "http://me@corp.example:***@news.example/"},
      {"http://u:@news.example/", {}, "http://u:***@news.example/"},
      {"HTTPS://U:S3cret@News.Example", {"S3cret"}, "HTTPS://U:***@News.Example"},
      {"http://u:s3\ncr\x01t@news.example/", {"s3\ncr\x01t"}, "http://u:***@news.example/"},
      // A password and an "@" in the path: the path up to it is hidden too.
      {"https://user:p%40ss@host:8443/a@b", {"p%40ss"}, "https://user:***@b"},
      // Digits after the ":" may be a port or a password of digits: such a URL
      // reads two ways, is never sent to, and is shown the second way.
      {"http://u:123/x@host/", {"123/x"}, "http://u:***@host/"},
      {"http://news.example:8080/share?to=a@b.example",
       {"8080/share?to=a"},
       "http://news.example:***@b.example"},
      {"http://news.example:/x@y", {}, "http://news.example:***@y"},
      {"http://user@news.example:8080/p?m=a@b.example",
       {"8080/p?m=a"},
       "http://user@news.example:***@b.example"},
      {"http://[::1]:8080/a@b", {"8080/a"}, "http://[::1]:***@b"},
      {"http://[fe80::1%25eth0]:80/@x", {}, "http://[fe80::1%25eth0]:***@x"},
  };
  for (const Case& c : cases) {
    std::string shown = RedactUrl(c.raw);
    EXPECT_EQ(shown, c.shown) << c.raw;
    for (const std::string& secret : c.secrets) {
      EXPECT_EQ(Leaks(shown, secret), std::vector<std::string>{}) << c.raw << " -> " << shown;
    }
  }
}

TEST(RedactUrlTest, LeavesUrlsWithoutAPasswordAsTheyAre) {
  const char* const cases[] = {
      "",
      "not a url",
      "http://news.example/a",
      "http://news.example/a:b@c",
      "http://news.example/?q=a:b@c",
      "http://news.example#at:x@y",
      "http://u@news.example/",
      "https://medium.example/@writer/story",
      "example.com/news/1",
      "localhost:3128",
      "ftp://files.example/pub",
      "http://新闻.example/路径?q=值",
      // No "//", no user information.
      "mailto:editor@example.com",
      "news:item@example.com",
      "u:s3cret@proxy.corp:3128",
  };
  for (const char* raw : cases) EXPECT_EQ(RedactUrl(raw), raw);
}

TEST(RedactUrlTest, ReadsTextsWithoutASchemeFromTheAuthorityWhenAsked) {
  const std::pair<std::string, std::string> cases[] = {
      {"u:s3cret@proxy.corp:3128", "u:***@proxy.corp:3128"},
      {"u:s3/cr?et#x@proxy.corp:3128", "u:***@proxy.corp:3128"},
      {"http:u:s3cret@news.example/", "http:***@news.example/"},
      {"http://u:s3cret@news.example/", "http://u:***@news.example/"},
      {"proxy.corp:3128", "proxy.corp:3128"},
      {"proxy host:3128", "proxy host:3128"},
      {"api.example/v1", "api.example/v1"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(RedactUrl(raw, true), shown) << raw;
}

}  // namespace
}  // namespace base
