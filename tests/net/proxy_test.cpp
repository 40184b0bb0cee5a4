// Proxy selection as a function of the environment.
#include "net/proxy.h"

#include <gtest/gtest.h>

namespace net {
namespace {

struct Case {
  Environment environment;
  std::string url;
  std::string proxy;  // what libcurl is given; "" = direct; "error: ..." = the failure
};

std::string Select(const Environment& environment, const std::string& url) {
  base::Result<UrlParts> parts = SplitUrl(url);
  if (!parts) return "bad test URL";
  base::Result<std::string> proxy = ProxySelector(environment).ProxyFor(*parts);
  return proxy ? *proxy : "error: " + proxy.error().text;
}

TEST(ProxySelectorTest, PicksTheVariableByScheme) {
  const Case cases[] = {
      {{}, "http://news.example/", ""},
      {{{"HTTP_PROXY", "http://p:3128"}}, "http://news.example/", "http://p:3128/"},
      {{{"http_proxy", "http://lower:1"}}, "http://news.example/", "http://lower:1/"},
      // Upper case first; an empty upper-case value gives way to the lower-case one.
      {{{"HTTP_PROXY", "http://upper:1"}, {"http_proxy", "http://lower:1"}},
       "http://news.example/",
       "http://upper:1/"},
      {{{"HTTP_PROXY", ""}, {"http_proxy", "http://lower:1"}},
       "http://news.example/",
       "http://lower:1/"},
      // Each scheme has its own pair; an https URL never falls back to HTTP_PROXY.
      {{{"HTTP_PROXY", "http://p:1"}}, "https://news.example/", ""},
      {{{"HTTPS_PROXY", "http://s:2"}}, "http://news.example/", ""},
      {{{"https_proxy", "https://s:2"}}, "https://news.example/", "https://s:2/"},
      // Bare host:port, default ports, SOCKS5 with names resolved by the proxy, credentials.
      {{{"HTTP_PROXY", "proxy.corp:8080"}}, "http://a.example/", "http://proxy.corp:8080/"},
      {{{"HTTP_PROXY", "10.0.0.1:8080"}}, "http://a.example/", "http://10.0.0.1:8080/"},
      {{{"HTTP_PROXY", "http://proxy.corp"}}, "http://a.example/", "http://proxy.corp:80/"},
      {{{"HTTPS_PROXY", "https://proxy.corp"}}, "https://a.example/", "https://proxy.corp:443/"},
      {{{"HTTP_PROXY", "socks5://u:p@sock"}}, "http://a.example/", "socks5h://u:p@sock:1080/"},
      // Unusable values.
      {{{"HTTP_PROXY", "proxy host:1"}},
       "http://a.example/",
       "error: invalid proxy address \"proxy host:1\": parse \"http://proxy host:1\": invalid "
       "character \" \" in host name"},
      {{{"HTTPS_PROXY", "u:secret@proxy host:1"}},
       "https://a.example/",
       "error: invalid proxy address \"u:***@proxy host:1\": parse \"http://u:***@proxy host:1\": "
       "invalid character \" \" in host name"},
      // A value with a proxy's scheme is not read again with "http://" in front.
      {{{"HTTP_PROXY", "http://proxy.corp:80a"}},
       "http://a.example/",
       "error: invalid proxy address \"http://proxy.corp:80a\": parse \"http://proxy.corp:80a\": "
       "Port number was not a decimal number between 0 and 65535"},
      // Credentials are passed on encoded; an IPv6 proxy keeps its brackets.
      {{{"HTTP_PROXY", "http://us%40r:p%3Aw@[::1]:3128"}},
       "http://a.example/",
       "http://us%40r:p%3aw@[::1]:3128/"},
      // A CGI process refuses the http pair only.
      {{{"HTTP_PROXY", "http://p:1"}, {"REQUEST_METHOD", "GET"}},
       "http://a.example/",
       "error: refusing to use HTTP_PROXY value in CGI environment"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"REQUEST_METHOD", "GET"}},
       "https://a.example/",
       "http://p:1/"},
  };
  for (const Case& c : cases) {
    std::string environment;
    for (const auto& [name, value] : c.environment) environment += name + "=" + value + " ";
    EXPECT_EQ(Select(c.environment, c.url), c.proxy) << environment << c.url;
  }
}

TEST(ProxySelectorTest, ExceptionsAndTheLocalMachineGoDirect) {
  struct Rule {
    std::string no_proxy;
    std::string url;
    bool direct;
  };
  const Rule rules[] = {
      // The local machine, whatever the list says.
      {"", "http://localhost:8080/", true},
      {"", "http://LOCALHOST/", true},
      {"", "http://127.0.0.1/", true},
      {"", "http://127.9.9.9/", true},
      {"", "http://[::1]:80/", true},
      {"", "http://news.example/", false},
      {"*", "http://news.example/", true},
      // Domains: the host and its subdomains; a leading "." or "*." only the subdomains.
      {"example.com", "http://example.com/", true},
      {"example.com", "http://www.example.com/", true},
      {"example.com", "http://notexample.com/", false},
      {".example.com", "http://example.com/", false},
      {".example.com", "http://a.b.example.com/", true},
      {"*.example.com", "http://example.com/", false},
      {"*.example.com", "http://www.example.com/", true},
      // Entries are trimmed, compared in lower case, separated by commas.
      {" other.org ,  EXAMPLE.com ", "http://www.Example.COM/", true},
      {",,", "http://example.com/", false},
      // Ports: an entry with a port covers only that port (the scheme's own when none).
      {"example.com:8080", "http://example.com:8080/", true},
      {"example.com:8080", "http://example.com/", false},
      {"example.com:80", "http://example.com/", true},
      {"example.com:443", "https://example.com/", true},
      // Addresses and ranges.
      {"10.1.2.3", "http://10.1.2.3/", true},
      {"10.1.2.3", "http://10.1.2.4/", false},
      {"10.1.2.3:81", "http://10.1.2.3/", false},
      {"10.0.0.0/8", "http://10.200.3.4/", true},
      {"10.0.0.0/8", "http://11.0.0.1/", false},
      {"192.168.1.0/24", "http://192.168.1.77:9000/", true},
      {"2001:db8::/32", "http://[2001:db8:1::5]/", true},
      {"2001:db8::/32", "http://[2001:db9::5]/", false},
      {"[2001:db8::1]:8080", "http://[2001:db8::1]:8080/", true},
      {"2001:db8::1", "http://[2001:db8::1]/", true},
  };
  for (const Rule& rule : rules) {
    for (const char* name : {"NO_PROXY", "no_proxy"}) {
      Environment environment = {
          {"HTTP_PROXY", "http://p:1"}, {"HTTPS_PROXY", "http://p:1"}, {name, rule.no_proxy}};
      std::string chosen = Select(environment, rule.url);
      EXPECT_EQ(chosen.empty(), rule.direct)
          << name << "=\"" << rule.no_proxy << "\" " << rule.url << " -> " << chosen;
    }
  }
}

TEST(ProxySelectorTest, UpperCaseExceptionListWins) {
  Environment environment = {
      {"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "a.example"}, {"no_proxy", "b.example"}};
  EXPECT_EQ(Select(environment, "http://a.example/"), "");
  EXPECT_EQ(Select(environment, "http://b.example/"), "http://p:1/");
}

}  // namespace
}  // namespace net
