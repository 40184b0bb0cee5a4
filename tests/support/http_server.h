// A real HTTP/1.1 server for tests.
//
// HttpServer listens on 127.0.0.1 on a free port and serves on its own
// threads (one per accepted connection) until it is destroyed. Each request is
// parsed (request line, header fields in arrival order, a body framed by
// Content-Length or chunked coding), recorded with its raw bytes, and answered
// by the handler the test gives:
//
//   testsupport::HttpServer server([](const testsupport::HttpRequest& r) {
//     return testsupport::HttpReply::Text(404, "<p>gone</p>");
//   });
//   ... fetch server.Url("/page") ...
//   EXPECT_EQ(server.Requests().at(0).target, "/page");
//   EXPECT_EQ(server.Connections(), 1);
//
// A reply is a status with header fields and a body (Content-Length is added
// unless the reply sets Content-Length or Transfer-Encoding), or raw bytes sent
// as they are, or nothing. After it the connection is kept for the next
// request (keep-alive), closed, or stalled: held open and never written to
// again. Connections are kept unless the request asked for "Connection: close".
//
// A CONNECT request may be answered with HttpReply::Tunnel(port): the server
// answers "200 Connection established" and then relays bytes both ways
// between the client and 127.0.0.1:port, as an HTTP proxy does.
//
// The destructor stops accepting, shuts every connection down and joins every
// thread; stalled connections end there too.
#ifndef NEWSBRIEF_TESTS_SUPPORT_HTTP_SERVER_H_
#define NEWSBRIEF_TESTS_SUPPORT_HTTP_SERVER_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpField {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string raw;  // the bytes as received: head and body (chunks still framed)
  std::string method;
  std::string target;              // as in the request line: "/p?q" or an absolute URL
  std::string version;             // "HTTP/1.1"
  std::vector<HttpField> headers;  // in arrival order, names as sent
  std::string body;                // without chunk framing
  int connection = 0;              // 1 for the first accepted connection, and so on

  // The value of the first field `name` (ASCII case ignored), if any.
  std::optional<std::string> Header(std::string_view name) const;
  // The names of the header fields in arrival order.
  std::vector<std::string> HeaderNames() const;
};

struct HttpReply {
  enum class Then { kKeepAlive, kClose, kStall };

  int status = 200;
  std::vector<HttpField> headers;
  std::string body;
  std::optional<std::string> raw;  // when set, sent instead of status, fields and body
  bool send = true;                // false: nothing is sent
  Then then = Then::kKeepAlive;
  std::optional<int> tunnel_port;  // relay the connection to 127.0.0.1:port

  // A status with a "text/html" body.
  static HttpReply Text(int status, std::string body);
  // A redirect with the given Location field and a short body.
  static HttpReply Redirect(int status, std::string location);
  // Bytes sent as they are; then the connection closes (or what `then` says).
  static HttpReply Raw(std::string bytes, Then then = Then::kClose);
  // Read the request, never answer.
  static HttpReply Stall();
  // Close the connection without answering.
  static HttpReply Close();
  // Answer a CONNECT and relay to a local port.
  static HttpReply Tunnel(int port);
};

class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  // `silent`: accept connections and never read or answer (a peer that stalls
  // before any protocol, such as a TLS server that never completes the
  // handshake).
  explicit HttpServer(Handler handler, bool silent = false);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(std::string_view path = "/") const;
  // "127.0.0.1:PORT".
  std::string HostPort() const;

  // Every request received so far, in arrival order.
  std::vector<HttpRequest> Requests() const;
  // The number of TCP connections accepted so far.
  int Connections() const { return connections_.load(); }

 private:
  void AcceptLoop();
  void Serve(int fd, int connection);

  Handler handler_;
  bool silent_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_HTTP_SERVER_H_
