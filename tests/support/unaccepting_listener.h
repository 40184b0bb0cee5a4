// A TCP address on 127.0.0.1 that never accepts: a listener whose queue is
// kept full, so new connection attempts hang, as with a host that drops them.
#ifndef NEWSBRIEF_TESTS_SUPPORT_UNACCEPTING_LISTENER_H_
#define NEWSBRIEF_TESTS_SUPPORT_UNACCEPTING_LISTENER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class UnacceptingListener {
 public:
  UnacceptingListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname writes it back into address,
    // for the connects and host_port_ below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, 0) == 0 &&
          ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    // Even a backlog of 0 lets the kernel queue a connection, so several attempts are made to fill
    // it. They are non-blocking, as one that finds the queue full would otherwise hang the
    // constructor.
    for (int i = 0; ok_ && i < 3; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
    host_port_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~UnacceptingListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  UnacceptingListener(const UnacceptingListener&) = delete;
  UnacceptingListener& operator=(const UnacceptingListener&) = delete;

  // False when bind, listen or getsockname failed; there are then no fillers, and host_port() ends
  // in ":0".
  bool ok() const { return ok_; }
  // "127.0.0.1:PORT".
  const std::string& host_port() const { return host_port_; }

 private:
  int listener_ = -1;
  bool ok_ = false;
  // Held open until destruction, so that the queue stays full for the object's whole life.
  std::vector<int> fillers_;
  std::string host_port_;
};

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_UNACCEPTING_LISTENER_H_
