#include "util/page_screen.h"

#include <string>

#include "net/media_type.h"
#include "net/status_text.h"

namespace util {
namespace {

// A type is shown whole up to this length; a longer one is cut.
constexpr size_t kShownTypeBytes = 100;

}  // namespace

bool IsPageMediaType(std::string_view essence) {
  for (std::string_view page :
       {"text/html", "text/plain", "application/xhtml+xml", "text/xml", "application/xml"}) {
    if (essence == page) return true;
  }
  // application/*+xml, with a subtype of its own before the suffix.
  constexpr std::string_view kApplication = "application/";
  constexpr std::string_view kXmlSuffix = "+xml";
  return essence.starts_with(kApplication) &&
         essence.size() > kApplication.size() + kXmlSuffix.size() && essence.ends_with(kXmlSuffix);
}

std::optional<net::Refusal> ScreenPage(const net::Response& response) {
  if (response.status >= 400) {
    return net::Refusal{"status " + net::StatusText(response.status), /*drain_body=*/true};
  }
  std::optional<std::string_view> declared = response.Field("Content-Type");
  if (!declared) return std::nullopt;
  std::optional<std::string> essence = net::MediaTypeEssence(*declared);
  if (!essence || IsPageMediaType(*essence)) return std::nullopt;
  // Token characters only, so it prints as it is; but it may be long.
  if (essence->size() > kShownTypeBytes) {
    essence->resize(kShownTypeBytes);
    essence->append("...");
  }
  return net::Refusal{"not a page: " + *essence, /*drain_body=*/false};
}

}  // namespace util
