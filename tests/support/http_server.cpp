#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

// The sizes are compared first, as std::equal reads as many characters of b as a has. The casts
// keep bytes above 127 from reaching tolower as negative values, which is undefined.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
// a false return instead of a SIGPIPE that would end the test program.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads from one connection into a buffer, as much as a parse step needs.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}

  // Appends more bytes to the buffer; false at the end of the stream.
  bool Fill() {
    char chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  // Takes bytes up to and including `delimiter`.
  std::optional<std::string> Until(std::string_view delimiter) {
    size_t pos;
    // Bytes beyond the delimiter stay in the buffer for the next call, such as the start of a body
    // that came in along with the head.
    while ((pos = buffer_.find(delimiter)) == std::string::npos) {
      if (!Fill()) return std::nullopt;
    }
    return Take(pos + delimiter.size());
  }

  std::optional<std::string> Exactly(size_t count) {
    while (buffer_.size() < count) {
      if (!Fill()) return std::nullopt;
    }
    return Take(count);
  }

 private:
  std::string Take(size_t count) {
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
  }

  int fd_;
  std::string buffer_;
};

// Parses one request from the connection; nullopt when it ends first.
std::optional<HttpRequest> ReadRequest(Reader& reader) {
  std::optional<std::string> head = reader.Until("\r\n\r\n");
  if (!head) return std::nullopt;
  HttpRequest request;
  request.raw = *head;
  std::string_view rest(*head);
  size_t eol = rest.find("\r\n");
  std::string_view line = rest.substr(0, eol);
  rest.remove_prefix(eol + 2);
  size_t sp1 = line.find(' ');
  // Searched from the end, so a target with spaces stays whole: GET /a b HTTP/1.1 gives /a b. With
  // only one space both searches meet and the line is refused.
  size_t sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  request.method = line.substr(0, sp1);
  request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = line.substr(sp2 + 1);
  while ((eol = rest.find("\r\n")) != 0 && eol != std::string_view::npos) {
    std::string_view field = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.push_back(
        {std::string(field.substr(0, colon)), std::string(Trim(field.substr(colon + 1)))});
  }

  std::optional<std::string> length = request.Header("Content-Length");
  std::optional<std::string> coding = request.Header("Transfer-Encoding");
  // The coding is looked at before the length, so a request with both is read by its chunks; with
  // neither, the body stays empty.
  if (coding && EqualsNoCase(*coding, "chunked")) {
    for (;;) {
      std::optional<std::string> size_line = reader.Until("\r\n");
      if (!size_line) return std::nullopt;
      request.raw += *size_line;
      // The conversion stops at the first character that isn't a hex digit, so the line end and a
      // chunk extension are ignored: 1a;x gives 26.
      size_t size = std::stoul(*size_line, nullptr, 16);
      if (size == 0) {
        // Trailer fields, then the empty line.
        std::optional<std::string> trailer;
        do {
          trailer = reader.Until("\r\n");
          if (!trailer) return std::nullopt;
          request.raw += *trailer;
        } while (*trailer != "\r\n");
        break;
      }
      // Two more than the size, for the line end after the data: raw keeps it, body doesn't.
      std::optional<std::string> data = reader.Exactly(size + 2);
      if (!data) return std::nullopt;
      request.raw += *data;
      request.body += data->substr(0, size);
    }
  } else if (length) {
    std::optional<std::string> data = reader.Exactly(std::stoul(*length));
    if (!data) return std::nullopt;
    request.raw += *data;
    request.body = *data;
  }
  return request;
}

std::string Serialize(const HttpReply& reply) {
  if (reply.raw) return *reply.raw;
  std::string out =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
  // Set when the reply brings its own length or coding. That field is then sent as it stands, even
  // when it doesn't match the body, so a test can send a wrong length.
  bool framed = false;
  for (const HttpField& field : reply.headers) {
    if (EqualsNoCase(field.name, "Content-Length") ||
        EqualsNoCase(field.name, "Transfer-Encoding")) {
      framed = true;
    }
    out += field.name + ": " + field.value + "\r\n";
  }
  if (!framed) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  out += "\r\n";
  out += reply.body;
  return out;
}

// Reads and drops whatever comes until the peer closes or the server stops.
void Drain(int fd) {
  char sink[4096];
  while (::recv(fd, sink, sizeof sink, 0) > 0) {
  }
}

int ConnectLocal(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Copies bytes both ways until one side closes or `stopping` is set.
void Relay(int a, int b, const std::atomic<bool>& stopping) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char chunk[16384];
  while (!stopping.load()) {
    // Returns after 100 ms at the latest, so that stopping is seen even when both sides are quiet.
    int ready = ::poll(fds, 2, 100);
    if (ready < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
      if (n <= 0 || !SendAll(fds[1 - i].fd, std::string_view(chunk, static_cast<size_t>(n)))) {
        return;
      }
    }
  }
}

}  // namespace

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  for (const HttpField& field : headers) {
    if (EqualsNoCase(field.name, name)) return field.value;
  }
  return std::nullopt;
}

std::vector<std::string> HttpRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const HttpField& field : headers) names.push_back(field.name);
  return names;
}

HttpReply HttpReply::Text(int status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::Redirect(int status, std::string location) {
  HttpReply reply = Text(status, "<a href=\"moved\">moved</a>");
  reply.headers.push_back({"Location", std::move(location)});
  return reply;
}

HttpReply HttpReply::Raw(std::string bytes, Then then) {
  HttpReply reply;
  reply.raw = std::move(bytes);
  reply.then = then;
  return reply;
}

// Nothing is sent, and the connection stays open until the client closes it or the server stops.
HttpReply HttpReply::Stall() {
  HttpReply reply;
  reply.send = false;
  reply.then = Then::kStall;
  return reply;
}

HttpReply HttpReply::Close() {
  HttpReply reply;
  reply.send = false;
  reply.then = Then::kClose;
  return reply;
}

// Answers a CONNECT request. The raw head gets no length field, as the bytes after it belong to
// the tunnel.
HttpReply HttpReply::Tunnel(int port) {
  HttpReply reply;
  reply.raw = "HTTP/1.1 200 Connection established\r\n\r\n";
  reply.tunnel_port = port;
  return reply;
}

HttpServer::HttpServer(Handler handler, bool silent)
    : handler_(std::move(handler)), silent_(silent) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error(std::string("test HTTP server: ") + std::strerror(errno));
  }
  // Port 0 let the kernel choose, so the real port is known only now; it is stored before the
  // acceptor thread starts.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  // The order matters. The flag comes first, then the acceptor is woken and joined, so that no
  // connection or thread is added while the rest is shut down and joined.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  {
    // Released before the joins below, since Serve takes the mutex in forget on its way out;
    // holding it would deadlock.
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
}

std::string HttpServer::Url(std::string_view path) const {
  return "http://" + HostPort() + std::string(path);
}

std::string HttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<HttpRequest> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::AcceptLoop() {
  while (!stopping_.load()) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    int connection = ++connections_;
    std::lock_guard lock(mutex_);
    // Checked again because the stop may have come during accept; the socket is then closed and
    // gets no thread.
    if (stopping_.load()) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd, connection] { Serve(fd, connection); });
  }
}

void HttpServer::Serve(int fd, int connection) {
  // Removal and close share one lock: once closed, the number can be given to a new socket, and a
  // stale entry would make the destructor shut that one down.
  auto forget = [this](int gone) {
    std::lock_guard lock(mutex_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), gone), open_fds_.end());
    ::close(gone);
  };
  if (silent_) {
    Drain(fd);
    forget(fd);
    return;
  }
  Reader reader(fd);
  while (!stopping_.load()) {
    std::optional<HttpRequest> request = ReadRequest(reader);
    if (!request) break;
    request->connection = connection;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a request that is never answered still shows in
      // Requests.
      requests_.push_back(*request);
    }
    // Called without the mutex, so the handler may block or call Requests. With several
    // connections it can run in several threads at once.
    HttpReply reply = handler_(*request);
    if (reply.send && !SendAll(fd, Serialize(reply))) break;
    if (reply.tunnel_port) {
      int upstream = ConnectLocal(*reply.tunnel_port);
      if (upstream < 0) break;
      {
        std::lock_guard lock(mutex_);
        // Listed like a client's socket, so that the destructor can shut down this side of the
        // tunnel too.
        open_fds_.push_back(upstream);
      }
      Relay(fd, upstream, stopping_);
      forget(upstream);
      break;
    }
    if (reply.then == HttpReply::Then::kStall) {
      Drain(fd);
      break;
    }
    std::optional<std::string> wanted = request->Header("Connection");
    if (reply.then == HttpReply::Then::kClose || (wanted && EqualsNoCase(*wanted, "close"))) {
      break;
    }
  }
  forget(fd);
}

}  // namespace testsupport
