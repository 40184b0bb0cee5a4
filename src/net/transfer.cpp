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
#include "net/response_reader.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleSeconds = 90;  // an idle connection older than this is not reused
constexpr long kIdleConnections = 100;

// The one connection pool of the process: a libcurl multi handle, whose
// connection cache outlives the transfers. It is never cleaned up; the end
// of the process releases the connections. libcurl caps the idle connections
// in all (100) but has no cap per destination, and closes a connection idle
// for over 90 seconds when it next looks for one to reuse, not on a timer.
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
  explicit State(const ResponseReader::Options& options) : reader(options) {}
  ResponseReader reader;
  CURL* easy = nullptr;
  bool replayable = false;  // GET, HEAD, OPTIONS, TRACE: safe to send twice
  int sends = 0;            // times the request started out
  base::MaybeError cause;   // why this code stopped the transfer before the response
  bool http_answer_to_tls = false;
  bool request_started = false;        // connected (TLS done) or reused: the request goes out
  std::vector<curl_socket_t> sockets;  // opened for this transfer, still open
};

// The transfer running on this thread, for the TLS message callback.
thread_local State* current_state = nullptr;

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

// Called each time the request is about to go out: once, or again when
// libcurl retries on a fresh connection after a reused one failed before the
// answer. A request that is not safe to repeat is sent again only when none
// of it was written the first time.
int OnRequestStart(void* user, char*, char*, int, int) {
  State& state = *static_cast<State*>(user);
  state.request_started = true;
  if (++state.sends > 1 && !state.replayable) {
    long written = 0;
    curl_easy_getinfo(state.easy, CURLINFO_REQUEST_SIZE, &written);
    if (written > 0) {
      state.cause = base::Error{"EOF"};
      return CURL_PREREQFUNC_ABORT;
    }
  }
  return CURL_PREREQFUNC_OK;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  ResponseReader& reader = static_cast<State*>(user)->reader;
  return reader.OnHeaderLine(std::string_view(data, size * count)) ? size * count : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  ResponseReader& reader = static_cast<State*>(user)->reader;
  return reader.OnBody(std::string_view(data, size * count)) ? size * count : 0;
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
base::Error CurlCause(CURLcode code, const char* message, const State& state, bool connected,
                      const TransferSpec& spec) {
  if (state.http_answer_to_tls) {
    return base::Error{"http: server gave HTTP response to HTTPS client"};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && !state.request_started) {
    return connected ? TlsTimeout() : ConnectTimeout(spec);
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

// Every option of a transfer, in one place.
void Configure(CURL* easy, const TransferSpec& spec, const Limits& limits, State& state,
               curl_slist* headers, curl_slist* proxy_headers, char* message) {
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
  // libcurl's own bound covers connect and handshake together; Drive bounds
  // each apart.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>((limits.connect + limits.tls_handshake).count()));
  curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());  // "" keeps the environment out
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);  // site fields stay off CONNECT
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxy_headers);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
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
}

// Runs the transfer on the pool until libcurl ends it (its result code) or
// this code stops it (state.cause, or the reader's error). Besides libcurl's
// own work it watches the bounds: the TCP connect, the TLS handshake after
// it, and the whole exchange.
std::optional<CURLcode> Drive(CURLM* multi, CURL* easy, const TransferSpec& spec,
                              const Limits& limits, State& state, bool& connected) {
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
          state.reader.header_done()
              ? "net/http: request canceled (Client.Timeout exceeded while reading body)"
              : "net/http: request canceled (Client.Timeout exceeded while awaiting headers)"};
      break;
    }
    Clock::time_point next_check = now + std::chrono::milliseconds(100);
    if (!state.request_started) {
      if (!connected_at && TcpConnected(state)) connected_at = now;
      Clock::time_point bound =
          connected_at ? *connected_at + limits.tls_handshake : start + limits.connect;
      if (now >= bound) {
        state.cause = connected_at ? TlsTimeout() : ConnectTimeout(spec);
        break;
      }
      next_check = std::min(next_check, bound);
    }
    if (spec.deadline) next_check = std::min(next_check, *spec.deadline);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_check - now);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()) + 1, nullptr);
  }
  connected = connected_at.has_value();
  return done;
}

}  // namespace

Exchange RunTransfer(const TransferSpec& spec) {
  Pool& pool = Pool::Get();
  std::lock_guard lock(pool.mutex());
  Limits limits = CurrentLimits();
  ResponseReader::Options options;
  options.decode_gzip = spec.decode_gzip;
  options.drain_redirects = spec.drain_redirects;
  options.max_header_bytes = limits.max_header_bytes;
  options.max_body_bytes = limits.max_body_bytes;
  if (spec.max_body_bytes != 0) {
    options.max_body_bytes = std::min(options.max_body_bytes, spec.max_body_bytes);
  }
  State state(options);

  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  CURL* easy = handle.get();
  state.easy = easy;
  state.replayable = spec.method == "GET" || spec.method == "HEAD" || spec.method == "OPTIONS" ||
                     spec.method == "TRACE";
  std::unique_ptr<curl_slist, ListFree> headers(MakeList(spec.header_lines));
  std::unique_ptr<curl_slist, ListFree> proxy_headers(MakeList({"Proxy-Connection:"}));
  char message[CURL_ERROR_SIZE] = "";
  Configure(easy, spec, limits, state, headers.get(), proxy_headers.get(), message);

  current_state = &state;
  curl_multi_add_handle(pool.multi(), easy);
  bool connected = false;
  std::optional<CURLcode> done = Drive(pool.multi(), easy, spec, limits, state, connected);
  curl_multi_remove_handle(pool.multi(), easy);  // a transfer stopped early loses its connection
  current_state = nullptr;

  ResponseReader& reader = state.reader;
  Exchange result;
  if (reader.header_done()) {
    if (reader.stopped_quietly()) {
      // A redirect is followed whatever its body holds.
    } else if (state.cause || reader.error()) {
      result.error = state.cause ? state.cause : reader.error();
    } else if (done && *done != CURLE_OK) {
      result.error = CurlCause(*done, message, state, connected, spec);
    } else {
      result.error = reader.Finish();
    }
    result.response = std::move(reader.response());
    return result;
  }
  if (state.cause || reader.error()) {
    result.error = state.cause ? state.cause : reader.error();
  } else {
    result.error = CurlCause(done.value_or(CURLE_OK), message, state, connected, spec);
  }
  return result;
}

}  // namespace net
