// A SOCKS5 proxy for tests (RFC 1928, with the username/password method of
// RFC 1929): it records the destination name and the credentials each client
// gave, then relays the connection to 127.0.0.1 on the requested port,
// whatever the name.
#ifndef NEWSBRIEF_TESTS_NET_SOCKS5_PROXY_H_
#define NEWSBRIEF_TESTS_NET_SOCKS5_PROXY_H_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class Socks5Proxy {
 public:
  struct Visit {
    std::string user;
    std::string password;
    std::string host;  // as the client named it; empty when it sent an address
    int port = 0;
  };

  Socks5Proxy();
  ~Socks5Proxy();
  Socks5Proxy(const Socks5Proxy&) = delete;
  Socks5Proxy& operator=(const Socks5Proxy&) = delete;

  int port() const { return port_; }
  std::vector<Visit> Visits() const;

 private:
  void Serve(int fd);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Visit> visits_;
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace nettest

#endif  // NEWSBRIEF_TESTS_NET_SOCKS5_PROXY_H_
