// Which responses the page fetcher reads as pages.
#ifndef NEWSBRIEF_UTIL_PAGE_SCREEN_H_
#define NEWSBRIEF_UTIL_PAGE_SCREEN_H_

#include <optional>
#include <string_view>

#include "net/http_client.h"

namespace util {

// Whether a media type essence (net::MediaTypeEssence) is one a page comes
// in: text/html, text/plain, application/xhtml+xml, text/xml,
// application/xml and any application/*+xml.
bool IsPageMediaType(std::string_view essence);

// The fetcher's screen of a final response: a status of 400 or more is a
// failed fetch whose body is drained ("status 404 Not Found"); a declared
// media type that is no page fails at once, its body unread ("not a page:
// application/pdf"). A response without a valid Content-Type passes.
std::optional<net::Refusal> ScreenPage(const net::Response& response);

}  // namespace util

#endif  // NEWSBRIEF_UTIL_PAGE_SCREEN_H_
