/*
 * Accepts connections on a loopback port the system picks and serves each on a thread of its own.
 * Serve() reads the greeting, the optional credentials and the connect request in wire order,
 * records the visit, then copies bytes both ways until one end closes or the proxy stops. Client
 * descriptors stay open until the destructor has joined the threads, because shutting them down is
 * what wakes a blocked read.
 */
#include "net/socks5_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace nettest {
namespace {

bool ReadExactly(int fd, void* out, size_t size) {
  char* at = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = ::recv(fd, at, size, 0);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A partial send counts as failure. MSG_NOSIGNAL turns a write to a closed peer into an error
// instead of a SIGPIPE that would kill the test.
bool WriteAll(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// One length byte, then that many characters. An empty field and a failed read both give "", so a
// lost connection shows only at the caller's next read.
std::string ReadCounted(int fd) {
  unsigned char length = 0;
  if (!ReadExactly(fd, &length, 1)) return "";
  std::string text(length, '\0');
  if (!ReadExactly(fd, text.data(), length)) return "";
  return text;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Socks5Proxy::Socks5Proxy() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("test SOCKS5 proxy: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    for (;;) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      fds_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  });
}

Socks5Proxy::~Socks5Proxy() {
  // The order matters: once the acceptor is joined, no descriptor or thread can be added, so
  // threads_ can be walked without the lock. Closing comes last, so that no number is reused while
  // a thread still reads from it.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  {
    std::lock_guard lock(mutex_);
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
  for (int fd : fds_) ::close(fd);
}

std::vector<Socks5Proxy::Visit> Socks5Proxy::Visits() const {
  std::lock_guard lock(mutex_);
  return visits_;
}

void Socks5Proxy::Serve(int fd) {
  Visit visit;
  unsigned char greeting[2];
  if (!ReadExactly(fd, greeting, 2) || greeting[0] != 5) return;
  std::string methods(greeting[1], '\0');
  if (!ReadExactly(fd, methods.data(), methods.size())) return;
  bool with_password = methods.find('\x02') != std::string::npos;
  unsigned char choice[2] = {5, static_cast<unsigned char>(with_password ? 2 : 0)};
  if (!WriteAll(fd, choice, 2)) return;
  if (with_password) {
    unsigned char version;
    if (!ReadExactly(fd, &version, 1)) return;
    visit.user = ReadCounted(fd);
    visit.password = ReadCounted(fd);
    unsigned char accepted[2] = {1, 0};
    if (!WriteAll(fd, accepted, 2)) return;
  }
  unsigned char request[4];  // version, command, reserved, address type
  if (!ReadExactly(fd, request, 4) || request[1] != 1) return;
  if (request[3] == 3) {
    visit.host = ReadCounted(fd);
  } else {
    unsigned char address[16];
    if (!ReadExactly(fd, address, request[3] == 4 ? 16 : 4)) return;
  }
  unsigned char port[2];
  if (!ReadExactly(fd, port, 2)) return;
  // The port comes high byte first: 0x1F 0x90 gives 31 * 256 + 144 = 8080.
  visit.port = port[0] << 8 | port[1];
  {
    // Recorded before the reply goes out, so a client that got through finds its visit in
    // Visits().
    std::lock_guard lock(mutex_);
    visits_.push_back(visit);
  }
  int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target = Loopback(visit.port);
  bool connected = ::connect(upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  unsigned char reply[10] = {5, static_cast<unsigned char>(connected ? 0 : 5), 0, 1};
  if (!WriteAll(fd, reply, sizeof reply) || !connected) {
    ::close(upstream);
    return;
  }
  pollfd ends[2] = {{fd, POLLIN, 0}, {upstream, POLLIN, 0}};
  char chunk[16384];
  // The 100 ms timeout makes an idle relay look at stopping_ regularly.
  while (!stopping_.load() && ::poll(ends, 2, 100) >= 0) {
    bool open = true;
    for (int i = 0; i < 2 && open; ++i) {
      if (ends[i].revents == 0) continue;
      ssize_t n = ::recv(ends[i].fd, chunk, sizeof chunk, 0);
      open = n > 0 && WriteAll(ends[1 - i].fd, chunk, static_cast<size_t>(n));
    }
    if (!open) break;
  }
  ::close(upstream);
}

}  // namespace nettest
