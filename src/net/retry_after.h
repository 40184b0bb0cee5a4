// The wait a failure answer asks for before the request is sent again.
#ifndef NEWSBRIEF_NET_RETRY_AFTER_H_
#define NEWSBRIEF_NET_RETRY_AFTER_H_

#include <chrono>
#include <optional>
#include <string_view>

#include "net/http_client.h"

namespace net {

// From `retry-after-ms` (milliseconds, a non-negative decimal number such as
// "250" or "1.5") if the answer has a usable one, else from `Retry-After`:
// non-negative seconds ("30", also a decimal such as "0.5") or an HTTP date
// (IMF-fixdate, RFC 850 or asctime form) taken relative to `now`; a date in
// the past asks for no wait at all. Fractions of a millisecond are rounded up.
// Nothing when neither field holds a usable value.
std::optional<std::chrono::milliseconds> ReadRetryAfter(const Response& response,
                                                        std::chrono::system_clock::time_point now);

// An HTTP date in any of its three forms, "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" or "Sun Nov  6 08:49:37 1994". A two-digit
// year is the one nearest before `now` + 50 years.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(
    std::string_view text, std::chrono::system_clock::time_point now);

}  // namespace net

#endif  // NEWSBRIEF_NET_RETRY_AFTER_H_
