#include "config/settings.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/redact.h"
#include "config/setting_values.h"
#include "db/charset_names.h"
#include "net/proxy.h"
#include "net/url.h"

namespace {

// A whole number from `low` to `high`, written in plain decimal digits.
std::optional<uint64_t> WholeNumber(const std::string& value, uint64_t low, uint64_t high) {
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < low || n > high) {
    return std::nullopt;
  }
  return n;
}

base::MaybeError ReadPageTextLimits(const EnvironmentLookup& lookup, base::ChildLimits& limits) {
  limits = base::ChildLimits{};  // the defaults, where no variable says otherwise
  if (auto mib = Lookup(lookup, "NEWSBRIEF_PAGE_TEXT_MEMORY_MIB")) {
    auto n = WholeNumber(*mib, 1, 1 << 20);
    if (!n)
      return Unusable("NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", *mib,
                      "not a whole number of MiB from 1 to 1048576");
    limits.memory_bytes = static_cast<size_t>(*n) << 20;
  }
  if (auto seconds = Lookup(lookup, "NEWSBRIEF_PAGE_TEXT_CPU_SECONDS")) {
    auto n = WholeNumber(*seconds, 1, 3600);
    if (!n)
      return Unusable("NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", *seconds,
                      "not a whole number of seconds from 1 to 3600");
    limits.cpu = std::chrono::seconds(*n);
  }
  // By default the wall bound leaves room for a busy machine: three times the
  // processor time.
  limits.wall = 3 * limits.cpu;
  if (auto seconds = Lookup(lookup, "NEWSBRIEF_PAGE_TEXT_WALL_SECONDS")) {
    auto n = WholeNumber(*seconds, 1, 10800);
    if (!n)
      return Unusable("NEWSBRIEF_PAGE_TEXT_WALL_SECONDS", *seconds,
                      "not a whole number of seconds from 1 to 10800");
    limits.wall = std::chrono::seconds(*n);
  }
  return std::nullopt;
}

// A count of retries from 0 to `most`, into `retries` when the variable is set.
base::MaybeError ReadRetries(const EnvironmentLookup& lookup, const char* name, int most,
                             int& retries) {
  auto text = Lookup(lookup, name);
  if (!text) return std::nullopt;
  auto value = WholeNumber(*text, 0, static_cast<uint64_t>(most));
  if (!value) {
    const std::string why = "not a whole number from 0 to " + std::to_string(most);
    return Unusable(name, *text, why.c_str());
  }
  retries = static_cast<int>(*value);
  return std::nullopt;
}

// What follows the authority of an http or https URL: its path, query and
// fragment.
std::string_view AfterAuthority(std::string_view url) {
  const std::optional<std::string_view> authority = net::AuthorityIn(url, "//");
  if (!authority) return {};
  return url.substr(static_cast<size_t>(authority->data() - url.data()) + authority->size());
}

}  // namespace

base::Result<Settings> ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  db::ConnectionSettings& database = settings.database;

  if (auto host = Lookup(lookup, "NEWSBRIEF_DB_HOST")) {
    if (base::HasControlCharacters(*host) || host->find(' ') != std::string::npos) {
      return Unusable("NEWSBRIEF_DB_HOST", *host, "not a host name or address");
    }
    database.host = *host;
  }
  if (auto port = Lookup(lookup, "NEWSBRIEF_DB_PORT")) {
    auto value = WholeNumber(*port, 1, 65535);
    if (!value) return Unusable("NEWSBRIEF_DB_PORT", *port, "not a port number from 1 to 65535");
    database.port = static_cast<uint16_t>(*value);
  }
  if (auto user = Lookup(lookup, "NEWSBRIEF_DB_USER")) database.user = *user;
  if (auto password = Lookup(lookup, "NEWSBRIEF_DB_PASSWORD")) database.password = *password;
  if (auto name = Lookup(lookup, "NEWSBRIEF_DB_NAME")) database.database = *name;
  if (auto charset = Lookup(lookup, "NEWSBRIEF_DB_CHARSET")) {
    if (!db::IsCharsetList(*charset)) {
      return Unusable("NEWSBRIEF_DB_CHARSET", *charset,
                      "not a list of character set names separated by commas");
    }
    database.charset = *charset;
  }

  if (auto key = Lookup(lookup, "OPENAI_API_KEY")) {
    if (base::HasControlCharacters(*key)) {
      // The key itself is never shown.
      return base::Error{"OPENAI_API_KEY holds control characters and cannot be sent"};
    }
    settings.chat.api_key = *key;
  }
  if (auto base_url = Lookup(lookup, "OPENAI_BASE_URL")) {
    bool http = base_url->starts_with("http://") || base_url->starts_with("https://");
    if (!http || base::HasControlCharacters(*base_url)) {
      // A password in it is not shown.
      return Unusable("OPENAI_BASE_URL", base::RedactUrl(*base_url, /*authority_first=*/true),
                      "not an http or https URL");
    }
    const std::string shown = base::RedactUrl(*base_url);
    if (net::HasAtAfterAuthority(*base_url)) {
      // A password holding "/", "?" or "#" unescaped would move the host.
      return Unusable("OPENAI_BASE_URL", shown,
                      "an \"@\" after the host reads two ways; percent-encode the password");
    }
    const std::string_view after_host = AfterAuthority(*base_url);
    if (const size_t mark = after_host.find_first_of("?#"); mark != std::string_view::npos) {
      const bool query = after_host[mark] == '?';
      const std::string why = std::string(query ? "a query" : "a fragment") + " (\"" +
                              after_host[mark] +
                              "...\") has no place in it: the requests go to it followed by "
                              "\"/chat/completions\"";
      return Unusable("OPENAI_BASE_URL", shown, why.c_str());
    }
    // The requests go to it followed by the path: a URL that cannot carry
    // them would fail every record of every run, so it stops the start.
    base::Result<net::UrlParts> request_url =
        net::ParseRequestUrl(*base_url + "/chat/completions", "Post");
    if (!request_url) {
      const std::string why = "not a usable URL: " + request_url.error().text;
      return Unusable("OPENAI_BASE_URL", base::RedactUrl(*base_url, /*authority_first=*/true),
                      why.c_str());
    }
    settings.chat.base_url = *base_url;
  }
  // The proxies are read here, once: a value that no request could use
  // stops the start rather than failing every fetch.
  settings.proxy_environment = net::ReadProxyEnvironment(lookup);
  if (base::MaybeError error = net::CheckProxyEnvironment(settings.proxy_environment)) {
    return *error;
  }
  if (auto concurrency = Lookup(lookup, "NEWSBRIEF_CONCURRENCY")) {
    auto value = WholeNumber(*concurrency, 1, 64);
    if (!value) return Unusable("NEWSBRIEF_CONCURRENCY", *concurrency, "not a number from 1 to 64");
    settings.concurrency = static_cast<int>(*value);
  }
  if (auto trace = Lookup(lookup, "NEWSBRIEF_TRACE")) {
    if (*trace != "0" && *trace != "1") return Unusable("NEWSBRIEF_TRACE", *trace, "not 0 or 1");
    settings.trace = *trace == "1";
  }
  if (auto shared = Lookup(lookup, "NEWSBRIEF_SHARED_QUEUE")) {
    if (*shared != "0" && *shared != "1") {
      return Unusable("NEWSBRIEF_SHARED_QUEUE", *shared, "not 0 or 1");
    }
    settings.shared_queue = *shared == "1";
  }
  if (base::MaybeError error = ReadPageTextLimits(lookup, settings.page_text)) return *error;
  base::Result<PageTextMode> mode = ReadPageTextMode(lookup);
  if (!mode) return mode.error();
  settings.page_text_mode = *mode;
  if (auto model = Lookup(lookup, "NEWSBRIEF_CHAT_MODEL")) {
    std::string name(base::Trim(*model, " \t"));
    if (name.empty() || base::HasControlCharacters(name)) {
      return Unusable("NEWSBRIEF_CHAT_MODEL", *model, "not a model name");
    }
    settings.chat.model = name;
  }
  if (base::MaybeError error =
          ReadRetries(lookup, "NEWSBRIEF_CHAT_RETRIES", kMaxChatRetries, settings.chat.retries)) {
    return *error;
  }
  if (base::MaybeError error = ReadRetries(lookup, "NEWSBRIEF_FETCH_RETRIES", kMaxFetchRetries,
                                           settings.fetch_retries)) {
    return *error;
  }
  if (auto bytes = Lookup(lookup, "NEWSBRIEF_CHAT_MAX_INPUT_BYTES")) {
    auto value = WholeNumber(*bytes, 0, kMaxChatInputBytes);
    if (!value || (*value != 0 && *value < kMinChatInputBytes)) {
      const std::string why = "not 0 or a whole number of bytes from " +
                              std::to_string(kMinChatInputBytes) + " to " +
                              std::to_string(kMaxChatInputBytes);
      return Unusable("NEWSBRIEF_CHAT_MAX_INPUT_BYTES", *bytes, why.c_str());
    }
    settings.chat.max_input_bytes = static_cast<size_t>(*value);
  }
  return settings;
}
