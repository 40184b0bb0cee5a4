// How long to wait before a failed request is sent again, for every client
// of the process (the page fetcher and the chat client alike).
//
// Retry n (1 for the first) waits what the peer asked for (Retry-After,
// net/retry_after.h), when it asked for more than nothing and at most
// kLongestAskedWait; otherwise an exponential backoff of 0.5 s doubling up to
// 8 s (0.5, 1, 2, 4, 8, 8, ...) shortened by up to a quarter at random:
// backoff * (1 - 0.25 * jitter). This is how the official OpenAI clients
// wait; like them, a longer wait asked for (a quota that returns in an hour,
// say) is not waited out but met with the backoff, so no wait here is longer
// than 60 s. Whether a failure is worth sending again is the caller's call.
#ifndef NEWSBRIEF_NET_RETRY_H_
#define NEWSBRIEF_NET_RETRY_H_

#include <chrono>
#include <optional>

namespace net {

inline constexpr std::chrono::milliseconds kFirstBackoff{500};
inline constexpr std::chrono::milliseconds kLongestBackoff{8000};
inline constexpr std::chrono::milliseconds kLongestAskedWait{60000};

// Whether a failure answer with `status` says "not now" to any client: 408,
// 429, 500, 502, 503 and 504. Each client may add its own.
bool StatusSaysNotNow(int status);

// The wait before retry number `retry` (1 for the first, at least 1) when the
// peer asked for `asked`. `jitter` is a number in [0, 1) that spreads the
// waits of many clients.
std::chrono::milliseconds RetryWait(std::optional<std::chrono::milliseconds> asked, int retry,
                                    double jitter);

}  // namespace net

#endif  // NEWSBRIEF_NET_RETRY_H_
