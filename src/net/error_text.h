// The texts of the client's errors: `Get "URL": cause`.
#ifndef NEWSBRIEF_NET_ERROR_TEXT_H_
#define NEWSBRIEF_NET_ERROR_TEXT_H_

#include <string>
#include <string_view>

#include "base/error.h"

namespace net {

// `text` in double quotes with special characters escaped: backslash and quote
// escaped, control characters as \n, \t, \x01 and the like, bytes that are not
// UTF-8 as \xff; printable UTF-8 kept as it is.
std::string Quote(std::string_view text);

// The operation word of a method: "GET" -> "Get", "POST" -> "Post".
std::string OperationWord(std::string_view method);

// `operation "URL": cause`, the URL quoted and its password hidden (base::RedactUrl).
base::Error UrlError(std::string_view operation, std::string_view url, std::string_view cause);

}  // namespace net

#endif  // NEWSBRIEF_NET_ERROR_TEXT_H_
