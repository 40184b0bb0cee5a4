// A real HTTPS site for tests: a certificate authority made with the openssl
// command in a temporary folder, and nginx serving HTTP/2 and HTTP/1.1 over
// TLS with a certificate for "site.localhost" signed by it.
//
// Paths served (each answers with what it saw, so tests can check the
// request): /echo -> "proto=HTTP/2.0 conn=[...] ae=[...] ref=[...] ua=[...]
// id=N" (N the connection's serial number); /to?u=URL -> 302 to URL;
// /gzip -> a gzip-coded text. A second, plain-HTTP port answers TLS with an
// HTTP error page, as any plain server does. A third port serves the same
// over TLS but retires each connection (HTTP/2 GOAWAY) after one request.
#ifndef NEWSBRIEF_TESTS_NET_TLS_SITE_H_
#define NEWSBRIEF_TESTS_NET_TLS_SITE_H_

#include <sys/types.h>

#include <string>

namespace nettest {

class TlsSite {
 public:
  TlsSite();  // throws std::runtime_error when the site cannot be started
  ~TlsSite();
  TlsSite(const TlsSite&) = delete;
  TlsSite& operator=(const TlsSite&) = delete;

  int tls_port() const { return tls_port_; }
  int plain_port() const { return plain_port_; }
  int one_request_port() const { return one_request_port_; }
  // "https://site.localhost:PORT" followed by `path`.
  std::string Url(const std::string& path) const;
  const std::string& authority_file() const { return ca_file_; }  // PEM bundle of the CA
  const std::string& authority_dir() const { return ca_dir_; }    // hashed folder holding it

 private:
  std::string dir_;
  std::string ca_file_;
  std::string ca_dir_;
  int tls_port_ = 0;
  int plain_port_ = 0;
  int one_request_port_ = 0;
  pid_t nginx_ = -1;
};

}  // namespace nettest

#endif  // NEWSBRIEF_TESTS_NET_TLS_SITE_H_
