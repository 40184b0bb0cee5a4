// Fuzzes the page fetcher's reading of a final response's fields: the media
// type of Content-Type, the screen that turns error statuses and bodies that
// are no page down, and the wait Retry-After asks for. The input is two
// bytes of status, then "CONTENT-TYPE\nRETRY-AFTER".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "net/media_type.h"
#include "net/retry_after.h"
#include "net/status_text.h"
#include "util/page_screen.h"

namespace {

bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

void CheckEssence(std::string_view content_type) {
  std::optional<std::string> essence = net::MediaTypeEssence(content_type);
  if (!essence) return;
  const size_t slash = essence->find('/');
  if (slash == 0 || slash == std::string::npos || slash + 1 == essence->size()) std::abort();
  if (essence->find('/', slash + 1) != std::string::npos) std::abort();
  if (!IsPrintableAscii(*essence)) std::abort();
  for (char c : *essence) {
    if (c >= 'A' && c <= 'Z') std::abort();
  }
  // An essence is its own essence.
  if (net::MediaTypeEssence(*essence) != essence) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int status = (data[0] << 8 | data[1]) % 1000;
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string_view content_type = input, retry_after;
  if (size_t newline = input.find('\n'); newline != std::string_view::npos) {
    content_type = input.substr(0, newline);
    retry_after = input.substr(newline + 1);
  }
  CheckEssence(content_type);

  net::Response response;
  response.status = status;
  response.headers.push_back({"Content-Type", std::string(content_type)});
  response.headers.push_back({"Retry-After", std::string(retry_after)});
  std::optional<net::Refusal> refusal = util::ScreenPage(response);
  if (status >= 400) {
    if (!refusal || !refusal->drain_body || refusal->cause != "status " + net::StatusText(status)) {
      std::abort();
    }
  } else {
    std::optional<std::string> essence = net::MediaTypeEssence(content_type);
    const bool page = !essence || util::IsPageMediaType(*essence);
    if (refusal.has_value() == page) std::abort();
    if (refusal) {
      // What is printed: short, and nothing a terminal would act on.
      if (refusal->drain_body || !refusal->cause.starts_with("not a page: ")) std::abort();
      if (refusal->cause.size() > 12 + 100 + 3 || !IsPrintableAscii(refusal->cause.substr(12))) {
        std::abort();
      }
    }
  }

  const auto now = std::chrono::system_clock::now();
  if (std::optional<std::chrono::milliseconds> wait = net::ReadRetryAfter(response, now)) {
    if (wait->count() < 0 || *wait > std::chrono::hours(24) + std::chrono::seconds(1)) {
      std::abort();
    }
  }
  return 0;
}
