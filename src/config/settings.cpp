// The settings table of the job, and the loop that reads it.
#include "config/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/redact.h"
#include "config/page_text_mode_setting.h"
#include "config/setting_table.h"
#include "db/charset_names.h"
#include "net/proxy.h"
#include "net/url.h"

namespace {

std::optional<std::string> StoreHost(Settings& settings, const std::string& host) {
  if (base::HasControlCharacters(host) || host.find(' ') != std::string::npos) {
    return "not a host name or address";
  }
  settings.database.host = host;
  return std::nullopt;
}

std::optional<std::string> StoreCharset(Settings& settings, const std::string& charset) {
  if (!db::IsCharsetList(charset)) return "not a list of character set names separated by commas";
  settings.database.charset = charset;
  return std::nullopt;
}

std::optional<std::string> StoreApiKey(Settings& settings, const std::string& key) {
  if (base::HasControlCharacters(key)) return "holds control characters and cannot be sent";
  settings.chat.api_key = key;
  return std::nullopt;
}

// What follows the authority of an http or https URL: its path, query and
// fragment.
std::string_view AfterAuthority(std::string_view url) {
  const std::optional<std::string_view> authority = net::AuthorityIn(url, "//");
  if (!authority) return {};
  return url.substr(static_cast<size_t>(authority->data() - url.data()) + authority->size());
}

std::optional<std::string> StoreBaseUrl(Settings& settings, const std::string& base_url) {
  const bool http = base_url.starts_with("http://") || base_url.starts_with("https://");
  if (!http || base::HasControlCharacters(base_url)) return "not an http or https URL";
  if (net::HasAtAfterAuthority(base_url)) {
    // A password holding "/", "?" or "#" unescaped would move the host.
    return "an \"@\" after the host reads two ways; percent-encode the password";
  }
  const std::string_view after_host = AfterAuthority(base_url);
  if (const size_t mark = after_host.find_first_of("?#"); mark != std::string_view::npos) {
    const bool query = after_host[mark] == '?';
    return std::string(query ? "a query" : "a fragment") + " (\"" + after_host[mark] +
           "...\") has no place in it: the requests go to it followed by \"/chat/completions\"";
  }
  // The requests go to it followed by the path: a URL that cannot carry
  // them would fail every record of every run, so it stops the start.
  base::Result<net::UrlParts> request_url =
      net::ParseRequestUrl(base_url + "/chat/completions", "Post");
  if (!request_url) return "not a usable URL: " + request_url.error().text;
  settings.chat.base_url = base_url;
  return std::nullopt;
}

// The proxy variables, as net reads them; a value that no request could use
// stops the start rather than failing every fetch.
base::MaybeError ReadProxies(const EnvironmentLookup& lookup, Settings& settings) {
  settings.proxy_environment = net::ReadProxyEnvironment(lookup);
  return net::CheckProxyEnvironment(settings.proxy_environment);
}

// The folder a path names a file in.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file that node_exporter's textfile collector reads, in a folder the
// job can write, so that a run's metrics are not lost to a typo.
std::optional<std::string> StoreMetricsFile(Settings& settings, const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!path.ends_with(".prom") || name.size() <= 5) {
    return "not a file name ending in .prom (node_exporter reads only those)";
  }
  const std::string folder = Folder(path);
  struct stat seen {};
  if (::stat(folder.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode)) {
    return "its folder does not exist";
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return std::string("its folder cannot be written: ") + std::strerror(errno);
  }
  if (::stat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) return "not a regular file";
  settings.metrics_file = path;
  return std::nullopt;
}

// A switch: 0 (off) or 1 (on).
std::optional<bool> Switch(const std::string& value) {
  if (value != "0" && value != "1") return std::nullopt;
  return value == "1";
}

std::optional<std::string> StoreTrace(Settings& settings, const std::string& value) {
  const std::optional<bool> on = Switch(value);
  if (!on) return "not 0 or 1";
  settings.pass.trace = *on;
  return std::nullopt;
}

std::optional<std::string> StoreSharedQueue(Settings& settings, const std::string& value) {
  const std::optional<bool> on = Switch(value);
  if (!on) return "not 0 or 1";
  settings.shared_queue = *on;
  return std::nullopt;
}

std::optional<std::string> StoreModel(Settings& settings, const std::string& model) {
  std::string name(base::Trim(model, " \t"));
  if (name.empty() || base::HasControlCharacters(name)) return "not a model name";
  settings.chat.model = std::move(name);
  return std::nullopt;
}

// Retries: with the waits between them (at most 60 s each) a record's chat
// retries stay within minutes, not hours; all tries of a page end within
// 300 s whatever the count.
constexpr SettingRange kRetries{0, 10};

// The rows, in the order they are read; of several unusable values the
// first is reported.
constexpr SettingRow kTable[] = {
    {.name = "NEWSBRIEF_DB_HOST", .default_value = "127.0.0.1", .store_text = StoreHost},
    {.name = "NEWSBRIEF_DB_PORT",
     .default_value = "3306",
     .number = "a port number",
     .range = {1, 65535},
     .store_number = [](Settings& s, uint64_t n) { s.database.port = static_cast<uint16_t>(n); }},
    {.name = "NEWSBRIEF_DB_USER",
     .default_value = "root",
     .store_text = [](Settings& s, const std::string& user) -> std::optional<std::string> {
       s.database.user = user;
       return std::nullopt;
     }},
    {.name = "NEWSBRIEF_DB_PASSWORD",
     .default_value = "",
     .store_text = [](Settings& s, const std::string& password) -> std::optional<std::string> {
       s.database.password = password;
       return std::nullopt;
     },
     .shown = SettingShown::kNothing},
    {.name = "NEWSBRIEF_DB_NAME",
     .default_value = "rental",
     .store_text = [](Settings& s, const std::string& name) -> std::optional<std::string> {
       s.database.database = name;
       return std::nullopt;
     }},
    {.name = "NEWSBRIEF_DB_CHARSET", .default_value = "utf8mb4,utf8", .store_text = StoreCharset},
    {.name = "OPENAI_API_KEY",
     .default_value = "",
     .store_text = StoreApiKey,
     .shown = SettingShown::kNothing},
    {.name = "OPENAI_BASE_URL",
     .default_value = "https://api.openai.com/v1",
     .store_text = StoreBaseUrl,
     .shown = SettingShown::kRedactedUrl},
    {.name = "the proxy variables", .read_group = ReadProxies},
    {.name = "NEWSBRIEF_CONCURRENCY",
     .default_value = "1",
     .number = "a number",
     .range = {1, 64},
     .store_number = [](Settings& s, uint64_t n) { s.pass.concurrency = static_cast<int>(n); }},
    {.name = "NEWSBRIEF_TRACE", .default_value = "0", .store_text = StoreTrace},
    {.name = "NEWSBRIEF_SHARED_QUEUE", .default_value = "0", .store_text = StoreSharedQueue},
    {.name = "NEWSBRIEF_PAGE_TEXT_MEMORY_MIB",
     .default_value = "1024",
     .number = "a whole number of MiB",
     .range = {1, 1 << 20},
     .store_number =
         [](Settings& s, uint64_t n) {
           s.page_text.limits.memory_bytes = static_cast<size_t>(n) << 20;
         }},
    {.name = "NEWSBRIEF_PAGE_TEXT_CPU_SECONDS",
     .default_value = "20",
     .number = "a whole number of seconds",
     .range = {1, 3600},
     .store_number =
         [](Settings& s, uint64_t n) {
           s.page_text.limits.cpu = std::chrono::seconds(n);
           // Room for a busy machine, unless the next row says otherwise.
           s.page_text.limits.wall = 3 * s.page_text.limits.cpu;
         }},
    {.name = "NEWSBRIEF_PAGE_TEXT_WALL_SECONDS",
     .number = "a whole number of seconds",
     .range = {1, 10800},
     .store_number = [](Settings& s,
                        uint64_t n) { s.page_text.limits.wall = std::chrono::seconds(n); }},
    kPageTextModeSetting,
    {.name = "NEWSBRIEF_CHAT_MODEL", .default_value = "gpt-3.5-turbo", .store_text = StoreModel},
    {.name = "NEWSBRIEF_CHAT_RETRIES",
     .default_value = "0",
     .number = "a whole number",
     .range = kRetries,
     .store_number = [](Settings& s, uint64_t n) { s.pass.chat_retries = static_cast<int>(n); }},
    {.name = "NEWSBRIEF_FETCH_RETRIES",
     .default_value = "0",
     .number = "a whole number",
     .range = kRetries,
     .store_number = [](Settings& s, uint64_t n) { s.pass.fetch_retries = static_cast<int>(n); }},
    // Below a kilobyte no article is worth a brief, and a gigabyte is past
    // any model.
    {.name = "NEWSBRIEF_CHAT_MAX_INPUT_BYTES",
     .default_value = "0",
     .number = "a whole number of bytes",
     .range = {1000, uint64_t{1} << 30, /*zero_too=*/true},
     .store_number = [](Settings& s,
                        uint64_t n) { s.chat.max_input_bytes = static_cast<size_t>(n); }},
    {.name = "NEWSBRIEF_METRICS_FILE", .store_text = StoreMetricsFile},
};

}  // namespace

std::span<const SettingRow> SettingTable() { return kTable; }

base::Result<Settings> ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  for (const SettingRow& row : kTable) {
    if (base::MaybeError error = ReadSetting(row, lookup, settings)) return *error;
  }
  return settings;
}
