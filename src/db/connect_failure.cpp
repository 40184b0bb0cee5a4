/*
 * Finds out why a host and port cannot be reached by resolving the host and trying a connect of
 * its own to each address. ConnectFailure walks the resolver's list, ConnectError makes one
 * bounded attempt and closes its socket again, and AddressText and Cause word the first failure.
 * No data is sent, and one address that accepts ends the search without a cause.
 */
#include "db/connect_failure.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/ascii.h"

namespace db {
namespace {

// "127.0.0.1:3306", "[::1]:3306".
std::string AddressText(const addrinfo& address, uint16_t port) {
  // The "?" stays in the text if inet_ntop fails.
  char text[INET6_ADDRSTRLEN] = "?";
  std::string out;
  if (address.ai_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address.ai_addr)->sin_addr, text,
              sizeof text);
    out.append(text);
  } else {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr, text,
              sizeof text);
    out.append(1, '[').append(text).append(1, ']');
  }
  out.append(1, ':').append(std::to_string(port));
  return out;
}

// "connection refused": the system's text, in lower case at the start.
std::string Cause(int error) {
  char buffer[128];
  // The returned pointer is what counts: the GNU strerror_r may return a fixed text and leave
  // `buffer` untouched.
  std::string text = strerror_r(error, buffer, sizeof buffer);
  if (!text.empty()) text[0] = base::AsciiLower(text[0]);
  return text;
}

// The errno of a connect to `address`, 0 when it succeeds.
int ConnectError(const addrinfo& address, std::chrono::milliseconds bound) {
  // Non-blocking, so that connect returns at once and the poll below can limit the wait.
  int fd = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd watch{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&watch, 1, static_cast<int>(bound.count()));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        error = ETIMEDOUT;
      } else {
        // Being ready tells only that the attempt has ended. SO_ERROR holds its outcome, 0 for
        // success, and overwrites the EINPROGRESS in `error`.
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      }
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

std::optional<std::string> ConnectFailure(const std::string& host, uint16_t port,
                                          std::chrono::milliseconds bound) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    std::string cause = lookup == EAI_NONAME   ? "no such host"
                        : lookup == EAI_SYSTEM ? Cause(errno)
                                               : ::gai_strerror(lookup);
    return "dial tcp: lookup " + host + ": " + cause;
  }
  // Taken over only after the lookup succeeded, as getaddrinfo sets `found` only then.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);

  // As the client tries each address in turn, the first failure is told.
  std::optional<std::string> first;
  // `bound` applies to each address: two silent ones can take twice as long.
  for (const addrinfo* address = found; address; address = address->ai_next) {
    if (address->ai_family != AF_INET && address->ai_family != AF_INET6) continue;
    int error = ConnectError(*address, bound);
    if (error == 0) return std::nullopt;
    if (!first) first = "dial tcp " + AddressText(*address, port) + ": connect: " + Cause(error);
  }
  // Also nullopt when the list held no IPv4 or IPv6 address.
  return first;
}

}  // namespace db
