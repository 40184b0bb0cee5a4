#include "net/transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "net/client_settings.h"
#include "net/gzip_decoder.h"
#include "net/redirect.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleSeconds = 90;  // an idle connection older than this is not reused
constexpr long kIdleConnections = 100;

// The one connection pool of the process: a libcurl multi handle, whose
// connection cache outlives the transfers. It is never cleaned up; the end
// of the process releases the connections.
class Pool {
 public:
  static Pool& Get() {
    static Pool* pool = new Pool();
    return *pool;
  }
  CURLM* multi() { return multi_; }
  std::mutex& mutex() { return mutex_; }

 private:
  Pool() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
  }
  CURLM* multi_;
  std::mutex mutex_;
};

// What one transfer gathers from libcurl's callbacks.
struct State {
  const TransferSpec* spec;
  Limits limits;
  Response response;
  bool in_block = false;     // between a status line and its empty line
  bool header_done = false;  // the final response's header block has ended
  size_t header_bytes = 0;
  bool redirect = false;  // a followed redirect: its body is only drained
  size_t drained = 0;
  bool dropped_quietly = false;  // stopped on purpose (a redirect body not worth reading)
  std::unique_ptr<GzipDecoder> gzip;
  base::MaybeError cause;  // why the transfer was stopped by this code
  bool http_answer_to_tls = false;
  bool request_started = false;        // connected (TLS done) or reused: the request goes out
  std::vector<curl_socket_t> sockets;  // opened for this transfer, still open
};

// The transfer running on this thread, for the TLS message callback.
thread_local State* current_state = nullptr;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

void RemoveField(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers, [&](const Header& h) { return EqualsNoCase(h.name, name); });
}

// A record header that reads "HTTP/" is a plain HTTP server answering the
// TLS client hello.
void OnTlsMessage(int write_p, int, int content_type, const void* buf, size_t len, SSL*, void*) {
  if (write_p || content_type != SSL3_RT_HEADER || len < 5 || current_state == nullptr) return;
  if (std::memcmp(buf, "HTTP/", 5) == 0) current_state->http_answer_to_tls = true;
}

CURLcode OnTlsContext(CURL*, void* ssl_ctx, void*) {
  SSL_CTX_set_msg_callback(static_cast<SSL_CTX*>(ssl_ctx), OnTlsMessage);
  return CURLE_OK;
}

int OnSocketOpened(void*, curl_socket_t fd, curlsocktype) {
  if (current_state != nullptr) current_state->sockets.push_back(fd);
  return CURL_SOCKOPT_OK;
}

// Pooled connections keep this callback and may be closed during a later
// transfer, so it looks at the transfer running now, not at its argument.
int OnSocketClose(void*, curl_socket_t fd) {
  if (current_state != nullptr) std::erase(current_state->sockets, fd);
  return ::close(fd);
}

// libcurl reports the connect time only once the handshake is done too; the
// sockets themselves tell when the TCP connection is open.
bool TcpConnected(const State& state) {
  for (curl_socket_t fd : state.sockets) {
    sockaddr_storage peer;
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) return true;
  }
  return false;
}

int OnRequestStart(void* user, char*, char*, int, int) {
  static_cast<State*>(user)->request_started = true;
  return CURL_PREREQFUNC_OK;
}

// Called at the end of the final header block: decides how the body is read.
bool OnHeaderBlockEnd(State& state) {
  Response& response = state.response;
  if (state.spec->drain_redirects && IsFollowedRedirect(response.status) &&
      response.Field("Location")) {
    state.redirect = true;
    if (std::optional<std::string_view> length = response.Field("Content-Length")) {
      if (std::strtoull(std::string(*length).c_str(), nullptr, 10) > kRedirectBodyDrainLimit) {
        state.dropped_quietly = true;
        return false;
      }
    }
    return true;
  }
  std::optional<std::string_view> coding = response.Field("Content-Encoding");
  if (state.spec->decode_gzip && coding && EqualsNoCase(*coding, "gzip")) {
    state.gzip = std::make_unique<GzipDecoder>();
    RemoveField(response.headers, "Content-Encoding");
    RemoveField(response.headers, "Content-Length");
  }
  return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  State& state = *static_cast<State*>(user);
  size_t length = size * count;
  std::string_view line(data, length);
  if (state.header_done) return length;  // trailer fields: not kept
  state.header_bytes += length;
  if (state.header_bytes > state.limits.max_header_bytes) {
    state.cause = base::Error{"net/http: server response headers exceeded " +
                              std::to_string(state.limits.max_header_bytes) + " bytes; aborted"};
    return 0;
  }
  if (!state.in_block && line.starts_with("HTTP/")) {
    state.in_block = true;
    state.response.headers.clear();
    size_t space = line.find(' ');
    state.response.status = space == std::string_view::npos
                                ? 0
                                : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    state.in_block = false;
    if (state.response.status >= 100 && state.response.status < 200) return length;  // interim
    state.header_done = true;
    return OnHeaderBlockEnd(state) ? length : 0;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !state.response.headers.empty()) {
    state.response.headers.back().value.append(" ").append(TrimSpace(line));
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  state.response.headers.push_back(
      {std::string(line.substr(0, colon)), std::string(TrimSpace(line.substr(colon + 1)))});
  return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  State& state = *static_cast<State*>(user);
  size_t length = size * count;
  if (state.redirect) {
    state.drained += length;
    if (state.drained > kRedirectBodyDrainLimit) {
      state.dropped_quietly = true;
      return 0;
    }
    return length;
  }
  std::string& body = state.response.body;
  size_t limit = state.limits.max_body_bytes;
  if (state.gzip) {
    state.cause = state.gzip->Feed(std::string_view(data, length), body, limit);
    return state.cause ? 0 : length;
  }
  if (body.size() + length > limit) {
    body.append(data, limit - body.size());
    state.cause = BodyTooLarge(limit);
    return 0;
  }
  body.append(data, length);
  return length;
}

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

curl_slist* MakeList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return list;
}

void SetMethodAndBody(CURL* easy, const TransferSpec& spec) {
  if (spec.body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body->data());
    if (spec.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  } else if (spec.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (spec.method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  }
}

// Trusted roots: SSL_CERT_FILE and SSL_CERT_DIR replace the system's.
void SetTrustedRoots(CURL* easy) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, dir);
  }
}

base::Error ConnectTimeout(const TransferSpec& spec) {
  return base::Error{"dial tcp " + spec.dial_address + ": i/o timeout"};
}

base::Error TlsTimeout() { return base::Error{"net/http: TLS handshake timeout"}; }

// The cause of a transfer that libcurl ended with `code`.
base::Error CurlCause(CURLcode code, const char* message, const State& state, bool connected) {
  if (state.http_answer_to_tls)
    return base::Error{"http: server gave HTTP response to HTTPS client"};
  if (code == CURLE_OPERATION_TIMEDOUT && !state.request_started) {
    return connected ? TlsTimeout() : ConnectTimeout(*state.spec);
  }
  if (code == CURLE_PARTIAL_FILE) return base::Error{"unexpected EOF"};
  // libcurl has a cap of its own on the header block, below ours.
  if (message != nullptr && std::strncmp(message, "Too large response headers", 26) == 0) {
    return base::Error{std::string("net/http: server response headers exceeded libcurl's limit; "
                                   "aborted (") +
                       message + ")"};
  }
  if (code == CURLE_GOT_NOTHING) return base::Error{"EOF"};
  if (message != nullptr && *message != '\0') return base::Error{message};
  return base::Error{curl_easy_strerror(code)};
}

}  // namespace

Exchange RunTransfer(const TransferSpec& spec) {
  Pool& pool = Pool::Get();
  std::lock_guard lock(pool.mutex());
  State state;
  state.spec = &spec;
  state.limits = CurrentLimits();

  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  CURL* easy = handle.get();
  std::unique_ptr<curl_slist, ListFree> headers(MakeList(spec.header_lines));
  std::unique_ptr<curl_slist, ListFree> proxy_headers(MakeList({"Proxy-Connection:"}));
  char message[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  // libcurl's own bound covers connect and handshake together; each is also
  // bounded apart in the loop below.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>((state.limits.connect + state.limits.tls_handshake).count()));
  curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());  // "" keeps the environment out
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);  // site fields stay off CONNECT
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxy_headers.get());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, OnSocketClose);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestStart);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &state);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
  SetTrustedRoots(easy);
  SetMethodAndBody(easy, spec);

  CURLM* multi = pool.multi();
  current_state = &state;
  curl_multi_add_handle(multi, easy);
  Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> connected_at;
  std::optional<CURLcode> done;
  while (!done && !state.cause) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) done = msg->data.result;
    }
    if (done) break;

    Clock::time_point now = Clock::now();
    if (spec.deadline && now >= *spec.deadline) {
      state.cause = base::Error{
          state.header_done
              ? "net/http: request canceled (Client.Timeout exceeded while reading body)"
              : "net/http: request canceled (Client.Timeout exceeded while awaiting headers)"};
      break;
    }
    Clock::time_point next_check = now + std::chrono::milliseconds(100);
    if (!state.request_started) {
      if (!connected_at && TcpConnected(state)) connected_at = now;
      Clock::time_point bound =
          connected_at ? *connected_at + state.limits.tls_handshake : start + state.limits.connect;
      if (now >= bound) {
        state.cause = connected_at ? TlsTimeout() : ConnectTimeout(spec);
        break;
      }
      next_check = std::min(next_check, bound);
    }
    if (spec.deadline) next_check = std::min(next_check, *spec.deadline);
    int wait_ms =
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next_check - now).count()) +
        1;
    curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
  }
  curl_multi_remove_handle(multi, easy);  // a transfer stopped early loses its connection
  current_state = nullptr;

  Exchange result;
  if (state.header_done) {
    if (state.dropped_quietly) {
      // The redirect is followed anyway; its body does not matter.
    } else if (state.cause) {
      result.error = state.cause;
    } else if (done && *done != CURLE_OK) {
      result.error = CurlCause(*done, message, state, connected_at.has_value());
    } else if (state.gzip) {
      result.error = state.gzip->Finish();
    }
    result.response = std::move(state.response);
    return result;
  }
  result.error = state.cause
                     ? *state.cause
                     : CurlCause(done.value_or(CURLE_OK), message, state, connected_at.has_value());
  return result;
}

}  // namespace net
