// The page fetcher.
#ifndef NEWSBRIEF_UTIL_HTTP_H_
#define NEWSBRIEF_UTIL_HTTP_H_

#include <functional>
#include <string>

#include "base/error.h"

namespace util {

// What a fetch gives back: the page's bytes and an error. When `error` is set
// the fetch failed and `body` holds at most what was read before the failure.
// `contentType` is the final response's Content-Type field value (empty
// without one), whose charset parameter may name the page's encoding.
struct Page {
  std::string body;
  base::MaybeError error;
  std::string contentType = {};
};

// Downloads the page at `url` with a browser's header fields, following
// redirects, and returns its body whatever the status code.
Page GetHtml(const std::string& url);

// The same download started on the shared client's multi handle; `done` is
// called with the page from a later net::DriveSends().
void StartGetHtml(const std::string& url, std::function<void(Page)> done);

}  // namespace util

#endif  // NEWSBRIEF_UTIL_HTTP_H_
