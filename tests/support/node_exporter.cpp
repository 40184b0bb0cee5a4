/*
 * Runs a metrics exporter as a child process on a loopback port and reads single samples from its
 * text. The constructor picks the port, forks and execs, then polls through Scrape(), the call
 * tests use afterwards, until the exporter answers, exits or stays silent too long. A failed start
 * leaves its reason in error_, and pid_ tells the destructor whether a child is left to stop.
 */
#include "support/node_exporter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/free_port.h"

namespace testsupport {
namespace {

// One HTTP/1.0 GET to 127.0.0.1:`port`; the whole answer, or nothing.
std::optional<std::string> Get(uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // A server that accepts but sends nothing for ten seconds makes read() fail instead of hanging
  // the test.
  timeval bound{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // HTTP/1.0 without keep-alive has the server close after its answer, and that close ends the
  // read loop below.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return std::nullopt;
  }
  std::string answer;
  char buffer[8192];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return answer;
}

}  // namespace

NodeExporter::NodeExporter(const std::string& folder) {
  port_ = FreePort();
  if (port_ == 0) {
    error_ = "no free port";
    return;
  }
  const std::vector<std::string> argv = {
      kNodeExporterProgram,
      "--web.listen-address=127.0.0.1:" + std::to_string(port_),
      "--collector.disable-defaults",
      "--collector.textfile",
      "--collector.textfile.directory=" + folder,
  };
  std::vector<char*> args;
  // args only borrows the strings' buffers, so argv must stay alive and unchanged until execve().
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl() took effect, no death signal will come; a changed parent
    // id reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    char* const env[] = {nullptr};
    ::execve(args[0], args.data(), env);
    ::_exit(127);
  }
  ::close(null_fd);
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  // 200 tries with 50 ms pauses: about ten seconds when connections are refused at once.
  for (int i = 0; i < 200; ++i) {
    if (Scrape()) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped, so its pid may be reused and the destructor must not signal it.
      pid_ = -1;
      error_ = std::string(kNodeExporterProgram) + " exited with status " +
               std::to_string(WEXITSTATUS(status));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "no answer on port " + std::to_string(port_);
}

NodeExporter::~NodeExporter() {
  // Passing -1 to kill() would signal every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::optional<std::string> NodeExporter::Scrape() const {
  std::optional<std::string> answer = Get(port_, "/metrics");
  if (!answer || (answer->rfind("HTTP/1.0 200", 0) != 0 && answer->rfind("HTTP/1.1 200", 0) != 0)) {
    return std::nullopt;
  }
  const size_t body = answer->find("\r\n\r\n");
  if (body == std::string::npos) return std::nullopt;
  return answer->substr(body + 4);
}

std::optional<double> SampleValue(const std::string& text, const std::string& name) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // Requiring the space keeps `x` from matching `x_total 3`; the size check comes first so that
    // the index is in range.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ' ') {
      return std::strtod(line.c_str() + name.size() + 1, nullptr);
    }
  }
  return std::nullopt;
}

}  // namespace testsupport
