// Fuzzes proxy selection: the environment (one "NAME=value" per line, the
// names those the client reads) and, on the last line, the URL of a
// request.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/proxy.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  net::Environment environment;
  std::string_view url = "http://news.example/";
  while (!input.empty()) {
    size_t newline = input.find('\n');
    std::string_view line = input.substr(0, newline);
    input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || input.empty()) {
      url = line;
      continue;
    }
    environment[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  // The start-up check and the selector agree: a value the check passes
  // gives every request a proxy libcurl takes; one it refuses is named.
  base::MaybeError refused = net::CheckProxyEnvironment(environment);
  if (refused && refused->text.find(": invalid proxy address ") == std::string::npos) std::abort();
  base::Result<net::UrlParts> parts = net::SplitUrl(url);
  if (!parts) return 0;
  net::ProxySelector selector(environment);
  base::Result<std::string> proxy = selector.ProxyFor(*parts);
  if (!proxy) {
    const std::string& text = proxy.error().text;
    if (!text.starts_with("invalid proxy address ") &&
        text != "refusing to use HTTP_PROXY value in CGI environment") {
      std::abort();
    }
    if (text.starts_with("invalid proxy address ") && !refused) std::abort();
    return 0;
  }
  if (proxy->empty()) return 0;
  // A proxy handed to libcurl is a URL it takes as it is.
  CURLU* handle = curl_url();
  CURLUcode code = curl_url_set(handle, CURLUPART_URL, proxy->c_str(), CURLU_NON_SUPPORT_SCHEME);
  curl_url_cleanup(handle);
  if (code != CURLUE_OK) std::abort();
  return 0;
}
