/*
 * Sets up a throwaway HTTPS site for as long as the object lives. The constructor makes a
 * temporary directory, has openssl create an authority and a certificate signed by it, then fills
 * in an nginx configuration and runs nginx as a child process. It returns only once the ports
 * accept connections, so callers can send at once. Url() uses the host name the certificate was
 * issued for, and the destructor stops nginx before removing the directory.
 */
#include "net/tls_site.h"

#include "support/free_port.h"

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

// The search resumes behind the inserted value, so a value that contains the name can't make the
// loop run for ever.
void Substitute(std::string& text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

TlsSite::TlsSite() {
  // A writable array, because mkdtemp() replaces the X's in place.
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
  // openssl rehash adds links named after the certificate's hash, which is how OpenSSL finds an
  // authority in a directory.
  Run("mkdir -p " + ca_dir_ + " && cp " + ca_file_ + " " + ca_dir_ + "/ && openssl rehash " +
      ca_dir_);

  const std::string kConfig = R"(
daemon off;
worker_processes 1;
pid @DIR@/nginx.pid;
error_log @DIR@/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path @DIR@/body;
  proxy_temp_path @DIR@/proxy;
  fastcgi_temp_path @DIR@/fastcgi;
  uwsgi_temp_path @DIR@/uwsgi;
  scgi_temp_path @DIR@/scgi;
  ssl_certificate @DIR@/site.pem;
  ssl_certificate_key @DIR@/site.key;
  default_type text/plain;
  server {
    listen 127.0.0.1:@TLS@ ssl http2;
    listen 127.0.0.1:@PLAIN@;
    location = /echo { return 200 @ECHO@; }
    location = /to { return 302 $arg_u; }
    location = /gzip { gzip on; gzip_min_length 1; gzip_types text/plain; return 200 "@ZZZ@"; }
  }
  server {
    listen 127.0.0.1:@ONE@ ssl http2;
    keepalive_requests 1;
    location = /echo { return 200 @ECHO@; }
  }
}
)";
  // nginx exits when a port is taken (another test's server got it after the
  // probe); fresh ports then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    tls_port_ = testsupport::FreePort();
    plain_port_ = testsupport::FreePort();
    one_request_port_ = testsupport::FreePort();
    std::string config = kConfig;
    Substitute(config, "@ECHO@",
               "\"proto=$server_protocol conn=[$http_connection] ae=[$http_accept_encoding] "
               "ref=[$http_referer] ua=[$http_user_agent] id=$connection\"");
    Substitute(config, "@DIR@", dir_);
    Substitute(config, "@TLS@", std::to_string(tls_port_));
    Substitute(config, "@PLAIN@", std::to_string(plain_port_));
    Substitute(config, "@ONE@", std::to_string(one_request_port_));
    Substitute(config, "@ZZZ@", std::string(2000, 'z'));
    // Started as root, nginx would run its workers as an unprivileged user, who can't enter a
    // directory that mkdtemp() made for its owner only.
    WriteFile(dir_ + "/nginx.conf", (geteuid() == 0 ? "user root;" : "") + config);
    // "daemon off" keeps nginx in this very process, so nginx_ stays the right pid to signal and
    // wait for.
    nginx_ = ::fork();
    if (nginx_ == 0) {
      ::execl("/usr/sbin/nginx", "nginx", "-q", "-p", dir_.c_str(), "-e",
              (dir_ + "/error.log").c_str(), "-c", (dir_ + "/nginx.conf").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool ended = false;
    // Waits up to 200 * 25 ms = 5 s for all three ports. A child that exits sooner is reaped by
    // waitpid() and ends the wait, and the next attempt takes new ports.
    for (int i = 0; i < 200 && !ended &&
                    !(Accepts(tls_port_) && Accepts(plain_port_) && Accepts(one_request_port_));
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ended = ::waitpid(nginx_, nullptr, WNOHANG) == nginx_;
    }
    // Also reached when time ran out with nginx still running; the check after the loop deals with
    // that.
    if (!ended) break;
    nginx_ = -1;
  }
  // A constructor that throws gets no destructor call, so the child has to be killed and reaped
  // here. The directory stays, since the message points to the log in it.
  if (nginx_ < 0 || !Accepts(tls_port_)) {
    if (nginx_ > 0) {
      ::kill(nginx_, SIGKILL);
      ::waitpid(nginx_, nullptr, 0);
      nginx_ = -1;
    }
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
