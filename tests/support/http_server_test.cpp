// The test HTTP server, driven over a raw socket.
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// The caller owns the returned descriptor. A failed connect is reported as a non-fatal test
// failure, so the descriptor comes back even then.
int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Reads until `count` bytes arrived or the peer closed.
std::string ReadSome(int fd, size_t count) {
  std::string out;
  char chunk[4096];
  // The size is checked only between reads, so the result may be longer than count: asked for 1
  // byte, a 60-byte answer that arrives in one recv comes back whole.
  while (out.size() < count) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

TEST(HttpServerTest, ParsesAndRecordsRequestsOnOneKeptConnection) {
  HttpServer server(
      [](const HttpRequest& request) { return HttpReply::Text(200, "got " + request.body); });
  int fd = Connect(server.port());
  std::string first =
      "POST /a?b=1 HTTP/1.1\r\nHost: x\r\nZ-Last: 1\r\nA-First:  2 \r\nContent-Length: "
      "3\r\n\r\nabc";
  // The chunks "he" (2) and "llo" (3) must join to "hello"; the chunk of size 0 ends the body.
  std::string second =
      "PUT /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n";
  ASSERT_EQ(::send(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
  // Blocks until the server has begun to answer, so the second request is sent only after the
  // first was handled.
  std::string answer = ReadSome(fd, 1);
  ASSERT_EQ(::send(fd, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
  answer += ReadSome(fd, 1);
  ::close(fd);

  std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, first);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/a?b=1");
  EXPECT_EQ(requests[0].HeaderNames(),
            (std::vector<std::string>{"Host", "Z-Last", "A-First", "Content-Length"}));
  // Sent as "A-First:  2 ", so this checks both the trimming of blanks and the lookup that ignores
  // case.
  EXPECT_EQ(requests[0].Header("a-first"), "2");
  EXPECT_EQ(requests[0].body, "abc");
  EXPECT_EQ(requests[1].raw, second);
  EXPECT_EQ(requests[1].body, "hello");
  EXPECT_EQ(requests[1].connection, 1);
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_NE(answer.find("got abc"), std::string::npos);
}

TEST(HttpServerTest, StalledConnectionEndsWithTheServer) {
  int fd;
  {
    // The inner block ends the server's life before the read below, while fd outlives it.
    HttpServer server([](const HttpRequest&) { return HttpReply::Stall(); });
    fd = Connect(server.port());
    std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  }
  EXPECT_EQ(ReadSome(fd, 1), "");  // closed by the destructor, nothing was answered
  ::close(fd);
}

}  // namespace
}  // namespace testsupport
