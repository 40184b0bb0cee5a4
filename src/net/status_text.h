// The standard reason phrases of HTTP statuses, from a table of our own:
// HTTP/2 sends none, and an HTTP/1.1 server may send any text at all.
#ifndef NEWSBRIEF_NET_STATUS_TEXT_H_
#define NEWSBRIEF_NET_STATUS_TEXT_H_

#include <string>
#include <string_view>

namespace net {

// The reason phrase registered for `status` ("Not Found" for 404), or ""
// for a status without one.
std::string_view ReasonPhrase(int status);

// The status with its reason phrase: "404 Not Found"; "499" for a status
// without one.
std::string StatusText(int status);

}  // namespace net

#endif  // NEWSBRIEF_NET_STATUS_TEXT_H_
