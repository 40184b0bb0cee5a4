// The page fetcher.
#ifndef NEWSBRIEF_UTIL_GET_HTML_H_
#define NEWSBRIEF_UTIL_GET_HTML_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

namespace util {

// Bound on one try of a page, redirects and body included.
inline constexpr std::chrono::seconds kPageTryBound{120};
// Bound on all tries of one page with the waits between them.
inline constexpr std::chrono::seconds kPageBound{300};

// What a fetch gives back: the page's bytes and an error. When `error` is set
// the fetch failed and `body` holds at most what was read before the failure.
// `content_type` is the final response's Content-Type field value (empty
// without one), whose charset parameter may name the page's encoding.
struct Page {
  std::string body;
  base::MaybeError error;
  std::string content_type = {};
  int status = 0;  // the final response's status; 0 when none came
  // Fetching the page again may succeed: no byte of an answer came (refused,
  // reset, timed out, a failed name lookup), or the status says "not now"
  // (408, 425, 429, 500, 502, 503, 504).
  bool worth_retrying = false;
  // The wait the site asked for (Retry-After) with such a status, if any.
  std::optional<std::chrono::milliseconds> retry_after = {};
};

// Downloads the page at `url` with a browser's header fields, following
// redirects. A final response with a status of 400 or more fails the fetch
// (`Get "URL": status 404 Not Found`; its body is read and dropped, so that
// the connection serves again), and so does one whose Content-Type declares a
// media type that is no page (`Get "URL": not a page: application/pdf`; its
// body is not read), or whose body is in a content coding other than gzip
// (`Get "URL": unsupported content coding "br"`; not read either). A
// response without a valid Content-Type is read as a page. A body that
// cannot be read to its end fails with its cause after the URL as well
// (`Get "URL": unexpected EOF`).
// For tests and benchmarks; the pass uses StartGetHtml().
Page GetHtml(const std::string& url);

// The same download started on the shared client's multi handle; `done` is
// called with the page from a later net::DriveSends().
void StartGetHtml(const std::string& url, std::function<void(Page)> done);

// The wait before try number `retry` + 1 (`retry` 1 for the first retry) of a
// fetch that failed with `page`, or nothing when trying again cannot help:
// the wait the site asked for, up to 60 s, else the backoff the chat
// requests use (net/retry.h). `jitter` is in [0, 1).
std::optional<std::chrono::milliseconds> FetchRetryWait(const Page& page, int retry, double jitter);

}  // namespace util

#endif  // NEWSBRIEF_UTIL_GET_HTML_H_
