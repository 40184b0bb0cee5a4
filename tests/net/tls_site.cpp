#include "net/tls_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace nettest {
namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("test site: command failed: " + command);
  }
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

TlsSite::TlsSite() {
  char pattern[] = "/tmp/newsbrief-tls-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("test site: mkdtemp failed");
  dir_ = pattern;
  ca_file_ = dir_ + "/ca.pem";
  ca_dir_ = dir_ + "/ca-dir";
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  Run("openssl req -x509 " + ec + " -keyout " + dir_ + "/ca.key -out " + ca_file_ +
      " -days 2 -subj '/CN=newsbrief test authority'");
  Run("openssl req " + ec + " -keyout " + dir_ + "/site.key -out " + dir_ +
      "/site.csr -subj '/CN=site.localhost'");
  WriteFile(dir_ + "/site.ext", "subjectAltName=DNS:site.localhost\n");
  Run("openssl x509 -req -in " + dir_ + "/site.csr -CA " + ca_file_ + " -CAkey " + dir_ +
      "/ca.key -CAcreateserial -days 2 -extfile " + dir_ + "/site.ext -out " + dir_ + "/site.pem");
  Run("mkdir -p " + ca_dir_ + " && cp " + ca_file_ + " " + ca_dir_ + "/ && openssl rehash " +
      ca_dir_);

  tls_port_ = FreePort();
  plain_port_ = FreePort();
  std::string echo =
      "\"proto=$server_protocol conn=[$http_connection] ae=[$http_accept_encoding] "
      "ref=[$http_referer] ua=[$http_user_agent] id=$connection\"";
  WriteFile(
      dir_ + "/nginx.conf",
      std::string(geteuid() == 0 ? "user root;\n" : "") +
          "daemon off;\n"
          "worker_processes 1;\n"
          "pid " +
          dir_ +
          "/nginx.pid;\n"
          "error_log " +
          dir_ +
          "/error.log;\n"
          "events { worker_connections 64; }\n"
          "http {\n"
          "  access_log off;\n"
          "  client_body_temp_path " +
          dir_ +
          "/body;\n"
          "  proxy_temp_path " +
          dir_ +
          "/proxy;\n"
          "  fastcgi_temp_path " +
          dir_ +
          "/fastcgi;\n"
          "  uwsgi_temp_path " +
          dir_ +
          "/uwsgi;\n"
          "  scgi_temp_path " +
          dir_ +
          "/scgi;\n"
          "  server {\n"
          "    listen 127.0.0.1:" +
          std::to_string(tls_port_) +
          " ssl http2;\n"
          "    listen 127.0.0.1:" +
          std::to_string(plain_port_) +
          ";\n"
          "    ssl_certificate " +
          dir_ +
          "/site.pem;\n"
          "    ssl_certificate_key " +
          dir_ +
          "/site.key;\n"
          "    location = /echo { default_type text/plain; return 200 " +
          echo +
          "; }\n"
          "    location = /to { return 302 $arg_u; }\n"
          "    location = /gzip {\n"
          "      default_type text/plain; gzip on; gzip_min_length 1; gzip_types text/plain;\n"
          "      return 200 \"" +
          std::string(2000, 'z') +
          "\";\n"
          "    }\n"
          "  }\n"
          "}\n");
  nginx_ = ::fork();
  if (nginx_ == 0) {
    ::execl("/usr/sbin/nginx", "nginx", "-q", "-p", dir_.c_str(), "-e",
            (dir_ + "/error.log").c_str(), "-c", (dir_ + "/nginx.conf").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !(Accepts(tls_port_) && Accepts(plain_port_)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!Accepts(tls_port_)) {
    ::kill(nginx_, SIGKILL);
    ::waitpid(nginx_, nullptr, 0);
    throw std::runtime_error("test site: nginx did not start, see " + dir_ + "/error.log");
  }
}

TlsSite::~TlsSite() {
  if (nginx_ > 0) {
    ::kill(nginx_, SIGTERM);
    ::waitpid(nginx_, nullptr, 0);
  }
  std::system(("rm -rf " + dir_).c_str());
}

std::string TlsSite::Url(const std::string& path) const {
  return "https://site.localhost:" + std::to_string(tls_port_) + path;
}

}  // namespace nettest
