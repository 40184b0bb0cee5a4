#include "net/transfer.h"

#include <openssl/ssl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "net/response_reader.h"

namespace net {
namespace {

using Clock = Transfer::Clock;

constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleSeconds = 90;  // an idle connection older than this is not reused
// While a connection opens, the socket is looked at this often to tell the
// end of the TCP connect from the TLS handshake.
constexpr std::chrono::milliseconds kConnectLook{100};

// What a TLS context made for a transfer's connection points to. The
// context (and its connection) may outlive the transfer; the transfer clears
// `state` when it ends, and the context frees the watch with itself.
struct TlsWatch {
  Transfer::State* state = nullptr;
};

}  // namespace

// What one transfer gathers from libcurl's callbacks.
struct Transfer::State {
  explicit State(const ResponseReader::Options& options) : reader(options) {}
  ResponseReader reader;
  CURL* easy = nullptr;
  bool replayable = false;  // GET, HEAD, OPTIONS, TRACE: safe to send twice
  int sends = 0;            // times the request started out
  base::MaybeError cause;   // why this code stopped the transfer before its end
  bool http_answer_to_tls = false;
  bool request_started = false;        // connected (TLS done) or reused: the request goes out
  int socket_errno = 0;                // why the last socket could not be opened
  std::vector<curl_socket_t> sockets;  // opened for this transfer, still open
  std::shared_ptr<TlsWatch> tls_watch = std::make_shared<TlsWatch>();
  Clock::time_point start;
  std::optional<Clock::time_point> connected_at;  // the TCP connection is open
  char message[CURL_ERROR_SIZE] = "";
  const BodySource* body = nullptr;  // made as it is sent; the request owns it
  std::unique_ptr<BodyReader> body_reader;
  struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, ListFree> headers;
  std::unique_ptr<curl_slist, ListFree> proxy_headers;
  std::unique_ptr<CURL, EasyFree> handle;  // last: cleaned up first
};

namespace {

using State = Transfer::State;

// The transfer that opened each socket still open, while that transfer runs.
// A pooled connection's socket is closed in some later transfer, and
// libcurl then passes the close callback the argument of the transfer that
// opened it, which may be gone.
std::unordered_map<curl_socket_t, State*>& SocketOwners() {
  static auto* owners = new std::unordered_map<curl_socket_t, State*>();
  return *owners;
}

void FreeTlsWatch(void*, void* watch, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<std::shared_ptr<TlsWatch>*>(watch);
}

int TlsWatchIndex() {
  static int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeTlsWatch);
  return index;
}

// A record header that reads "HTTP/" is a plain HTTP server answering the
// TLS client hello.
void OnTlsMessage(int write_p, int, int content_type, const void* buf, size_t len, SSL*,
                  void* arg) {
  if (write_p || content_type != SSL3_RT_HEADER || len < 5 || arg == nullptr) return;
  State* state = static_cast<TlsWatch*>(arg)->state;
  if (state != nullptr && std::memcmp(buf, "HTTP/", 5) == 0) state->http_answer_to_tls = true;
}

// Called for each new TLS connection while its transfer runs.
CURLcode OnTlsContext(CURL*, void* ssl_ctx, void* user) {
  SSL_CTX* context = static_cast<SSL_CTX*>(ssl_ctx);
  State& state = *static_cast<State*>(user);
  int index = TlsWatchIndex();
  delete static_cast<std::shared_ptr<TlsWatch>*>(SSL_CTX_get_ex_data(context, index));
  auto* watch = new std::shared_ptr<TlsWatch>(state.tls_watch);
  SSL_CTX_set_ex_data(context, index, watch);
  SSL_CTX_set_msg_callback(context, OnTlsMessage);
  SSL_CTX_set_msg_callback_arg(context, watch->get());
  return CURLE_OK;
}

// libcurl's own opening, keeping the reason when there is no socket: a
// process out of descriptors is the job's shortage, not the peer's fault.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t fd = ::socket(address->family, address->socktype, address->protocol);
  if (fd == CURL_SOCKET_BAD) static_cast<State*>(user)->socket_errno = errno;
  return fd;
}

int OnSocketOpened(void* user, curl_socket_t fd, curlsocktype) {
  State* state = static_cast<State*>(user);
  state->sockets.push_back(fd);
  SocketOwners()[fd] = state;
  return CURL_SOCKOPT_OK;
}

int OnSocketClose(void*, curl_socket_t fd) {
  auto& owners = SocketOwners();
  if (auto found = owners.find(fd); found != owners.end()) {
    std::erase(found->second->sockets, fd);
    owners.erase(found);
  }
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

curl_slist* MakeList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return list;
}

size_t OnBodyRead(char* out, size_t size, size_t count, void* user) {
  State& state = *static_cast<State*>(user);
  if (!state.body_reader) state.body_reader = state.body->Open();
  return state.body_reader->Read(out, size * count);
}

// libcurl rewinds a body to send it again on a new connection.
int OnBodySeek(void* user, curl_off_t offset, int origin) {
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  static_cast<State*>(user)->body_reader.reset();
  return CURL_SEEKFUNC_OK;
}

void SetMethodAndBody(CURL* easy, const TransferSpec& spec, State& state) {
  if (spec.body) {
    if (std::optional<std::string_view> whole = spec.body->whole()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(whole->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, whole->data());
    } else {
      state.body = spec.body.get();
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(spec.body->size()));
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnBodyRead);
      curl_easy_setopt(easy, CURLOPT_READDATA, &state);
      curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, OnBodySeek);
      curl_easy_setopt(easy, CURLOPT_SEEKDATA, &state);
    }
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

// Whether libcurl stopped at its own cap on the response header block
// (300 KiB, which no option raises; ResponseReader's bound is above it). It
// ends the transfer with CURLE_RECV_ERROR, the code of any failed read, so
// only its message tells the two apart: this is the one place that reads it.
bool HitLibcurlHeaderCap(CURLcode code, std::string_view message) {
  return code == CURLE_RECV_ERROR && message.starts_with("Too large response headers");
}

// Whether libcurl stopped at its cap on one line of the response header
// block (100 KiB, CURL_MAX_HTTP_HEADER): it ends the transfer with
// CURLE_OUT_OF_MEMORY and no message. Nothing else of a transfer whose
// request went out and whose header block has not ended takes memory on
// that scale.
bool HitLibcurlLineCap(CURLcode code, const State& state) {
  return code == CURLE_OUT_OF_MEMORY && state.request_started && !state.reader.header_done() &&
         state.message[0] == '\0';
}

// Why a transfer that failed before any answer could not have been tried:
// the process (or the system) was out of file descriptors, for its socket
// or for something libcurl needed on the way (the name resolver's
// socketpair, a certificate file). 0 when it was not that.
int DescriptorShortage(CURLcode code, const State& state) {
  if (base::IsDescriptorShortage(state.socket_errno)) return state.socket_errno;
  long os_errno = 0;
  curl_easy_getinfo(state.easy, CURLINFO_OS_ERRNO, &os_errno);
  if (base::IsDescriptorShortage(static_cast<int>(os_errno))) return static_cast<int>(os_errno);
  if (state.request_started) return 0;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_PEER_FAILED_VERIFICATION: {
      // Those paths do not all keep errno: whether a descriptor can be had
      // now tells.
      const int probe = ::eventfd(0, EFD_CLOEXEC);
      if (probe >= 0) {
        ::close(probe);
        return 0;
      }
      return base::IsDescriptorShortage(errno) ? errno : 0;
    }
    default:
      return 0;
  }
}

// The cause of a transfer that libcurl ended with `code`.
base::Error CurlCause(CURLcode code, const State& state, const TransferSpec& spec) {
  const char* message = state.message;
  if (const int shortage = DescriptorShortage(code, state); shortage != 0) {
    return base::Error{std::string("no socket to be had: ") + std::strerror(shortage),
                       base::ErrorKind::kJobShortage};
  }
  if (state.http_answer_to_tls) {
    return base::Error{"http: server gave HTTP response to HTTPS client"};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && !state.request_started) {
    return state.connected_at ? TlsTimeout() : ConnectTimeout(spec);
  }
  if (code == CURLE_PARTIAL_FILE) return base::Error{"unexpected EOF"};
  if (HitLibcurlLineCap(code, state)) return base::Error{"response header line over 100 KiB"};
  if (HitLibcurlHeaderCap(code, message)) {
    return base::Error{std::string("net/http: server response headers exceeded libcurl's limit; "
                                   "aborted (") +
                       message + ")"};
  }
  if (code == CURLE_GOT_NOTHING) return base::Error{"EOF"};
  if (*message != '\0') return base::Error{message};
  return base::Error{curl_easy_strerror(code)};
}

// Every option of a transfer, in one place.
void Configure(CURL* easy, const TransferSpec& spec, const Limits& limits, State& state) {
  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.message);
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  // libcurl's own bound covers connect and handshake together; Stopped()
  // bounds each apart.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>((limits.connect + limits.tls_handshake).count()));
  curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());  // "" keeps the environment out
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);  // site fields stay off CONNECT
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, state.proxy_headers.get());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headers.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &state);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &state);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, OnSocketClose);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestStart);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &state);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &state);
  SetTrustedRoots(easy);
  SetMethodAndBody(easy, spec, state);
}

ResponseReader::Options ReaderOptions(const TransferSpec& spec, const Limits& limits) {
  ResponseReader::Options options;
  options.decode_gzip = spec.decode_gzip;
  options.drain_redirects = spec.drain_redirects;
  options.screen = spec.screen;
  options.max_header_bytes = limits.max_header_bytes;
  options.max_body_bytes = limits.max_body_bytes;
  if (spec.max_body_bytes != 0) {
    options.max_body_bytes = std::min(options.max_body_bytes, spec.max_body_bytes);
  }
  return options;
}

}  // namespace

Transfer::Transfer(TransferSpec spec, CURLM* multi)
    : spec_(std::move(spec)), limits_(CurrentLimits()), multi_(multi) {
  state_ = std::make_unique<State>(ReaderOptions(spec_, limits_));
  State& state = *state_;
  state.tls_watch->state = &state;
  state.handle.reset(curl_easy_init());
  state.easy = state.handle.get();
  state.replayable = spec_.method == "GET" || spec_.method == "HEAD" || spec_.method == "OPTIONS" ||
                     spec_.method == "TRACE";
  state.headers.reset(MakeList(spec_.header_lines));
  state.proxy_headers.reset(MakeList({"Proxy-Connection:"}));
  Configure(state.easy, spec_, limits_, state);
  state.start = Clock::now();
  curl_multi_add_handle(multi_, state.easy);
  attached_ = true;
}

Transfer::~Transfer() {
  Detach();
  state_->tls_watch->state = nullptr;
  // Sockets still open now stay with their connection in the pool.
  auto& owners = SocketOwners();
  for (curl_socket_t fd : state_->sockets) {
    if (auto found = owners.find(fd); found != owners.end() && found->second == state_.get()) {
      owners.erase(found);
    }
  }
}

CURL* Transfer::easy() const { return state_->easy; }

void Transfer::Detach() {
  // A transfer taken off before its end loses its connection.
  if (attached_) curl_multi_remove_handle(multi_, state_->easy);
  attached_ = false;
}

bool Transfer::Stopped(Clock::time_point now) {
  State& state = *state_;
  if (state.cause) return true;
  if (spec_.deadline && now >= *spec_.deadline) {
    state.cause = base::Error{
        state.reader.header_done()
            ? "net/http: request canceled (Client.Timeout exceeded while reading body)"
            : "net/http: request canceled (Client.Timeout exceeded while awaiting headers)"};
    return true;
  }
  if (state.request_started) return false;
  if (!state.connected_at && TcpConnected(state)) state.connected_at = now;
  Clock::time_point bound = state.connected_at ? *state.connected_at + limits_.tls_handshake
                                               : state.start + limits_.connect;
  if (now < bound) return false;
  state.cause = state.connected_at ? TlsTimeout() : ConnectTimeout(spec_);
  return true;
}

Clock::time_point Transfer::NextCheck(Clock::time_point now) const {
  const State& state = *state_;
  Clock::time_point next = Clock::time_point::max();
  if (!state.request_started) {
    Clock::time_point bound = state.connected_at ? *state.connected_at + limits_.tls_handshake
                                                 : state.start + limits_.connect;
    next = std::min(now + kConnectLook, bound);
  }
  if (spec_.deadline) next = std::min(next, *spec_.deadline);
  return next;
}

HopOutcome Transfer::Finish(std::optional<CURLcode> code) {
  Detach();
  State& state = *state_;
  ResponseReader& reader = state.reader;
  HopOutcome result;
  result.answer_started = reader.answer_started();
  if (reader.header_done()) {
    if (const std::optional<Refusal>& refusal = reader.refusal()) {
      // Whatever became of a drained body, the refusal is the outcome.
      result.error = base::Error{refusal->cause};
      result.refused = true;
    } else if (reader.stopped_quietly()) {
      // A redirect is followed whatever its body holds.
    } else if (state.cause || reader.error()) {
      result.error = state.cause ? state.cause : reader.error();
    } else if (code && *code != CURLE_OK) {
      result.error = CurlCause(*code, state, spec_);
    } else {
      result.error = reader.Finish();
    }
    result.response = std::move(reader.response());
    return result;
  }
  if (state.cause || reader.error()) {
    result.error = state.cause ? state.cause : reader.error();
  } else {
    result.error = CurlCause(code.value_or(CURLE_OK), state, spec_);
  }
  return result;
}

}  // namespace net
