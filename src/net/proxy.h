// Proxy selection from the environment.
//
// HTTP_PROXY / http_proxy serve http URLs, HTTPS_PROXY / https_proxy serve
// https URLs, NO_PROXY / no_proxy lists the hosts reached directly; for each
// pair the upper-case name is tried first and the first non-empty value wins.
// The local machine ("localhost", loopback addresses) is never reached through
// a proxy. In a CGI process (REQUEST_METHOD set) the http pair is refused.
//
// The selector is a pure function of the values it was made from. The job
// reads them at start-up (net::UseProxyEnvironment); a process that did not
// has the client read its own environment at its first request.
#ifndef NEWSBRIEF_NET_PROXY_H_
#define NEWSBRIEF_NET_PROXY_H_

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "net/url.h"

namespace net {

// The environment variables that proxy selection reads, by name.
using Environment = std::map<std::string, std::string>;

// The values of those variables that `lookup` gives (null: not set).
Environment ReadProxyEnvironment(const std::function<const char*(const char*)>& lookup);

// The process's own values of those variables.
Environment ProcessProxyEnvironment();

// Why a proxy value in effect (the first non-empty of each pair) cannot be
// used: "HTTP_PROXY: invalid proxy address ...", naming the variable. The
// job asks at start-up, so that a value no request could use stops it
// there, before any record is touched.
base::MaybeError CheckProxyEnvironment(const Environment& environment);

class ProxySelector {
 public:
  explicit ProxySelector(const Environment& environment);

  // The proxy for `url` in the form libcurl takes ("http://user:pw@host:3128",
  // "socks5h://host:1080"), "" for a direct connection, or the cause of a
  // failure ("invalid proxy address ...", the CGI refusal).
  base::Result<std::string> ProxyFor(const UrlParts& url) const;

 private:
  // An address as 16 bytes, IPv4 mapped into IPv6.
  using Address = std::array<unsigned char, 16>;
  struct AddressRule {
    Address address;
    int prefix_bits;   // 128 for a single address
    std::string port;  // "" for any
  };
  struct DomainRule {
    std::string suffix;  // ".example.com"
    bool match_host;     // also "example.com" itself
    std::string port;
  };

  bool Bypassed(const UrlParts& url) const;
  static bool ParseAddress(const std::string& text, Address& address);

  std::string http_proxy_;
  std::string https_proxy_;
  bool cgi_ = false;
  bool bypass_all_ = false;
  std::vector<AddressRule> address_rules_;
  std::vector<DomainRule> domain_rules_;
};

}  // namespace net

#endif  // NEWSBRIEF_NET_PROXY_H_
