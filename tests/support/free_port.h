// A free TCP port on 127.0.0.1 for a test server to listen on.
#ifndef NEWSBRIEF_TESTS_SUPPORT_FREE_PORT_H_
#define NEWSBRIEF_TESTS_SUPPORT_FREE_PORT_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace testsupport {

// A TCP socket bound to 127.0.0.1:`port` (0: any free port), not listening;
// -1 when the port is held.
inline int BoundLoopbackSocket(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when nothing holds `port` on 127.0.0.1 right now.
inline bool PortIsFree(uint16_t port) {
  int fd = BoundLoopbackSocket(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Asks the kernel for a port that nothing listens on now; 0 when it cannot.
//
// The port is taken below the kernel's ephemeral range: a port from that
// range can be handed to some other test's outgoing connection between this
// probe and the moment a server (mariadbd, nginx) binds it, and a restarted
// server would then find its own port taken.
inline uint16_t FreePort() {
  unsigned low = 32768;
  unsigned high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  constexpr unsigned kFirst = 10000;
  if (low > kFirst + 1000) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> pick(kFirst, low - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
      uint16_t port = static_cast<uint16_t>(pick(random));
      if (PortIsFree(port)) return port;
    }
  }
  // A machine whose ephemeral range leaves no room below it.
  int fd = BoundLoopbackSocket(0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_FREE_PORT_H_
