// The media type a response declares in its Content-Type field.
#ifndef NEWSBRIEF_NET_MEDIA_TYPE_H_
#define NEWSBRIEF_NET_MEDIA_TYPE_H_

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The essence of a Content-Type value, "type/subtype" in lower case
// ("text/html" of " Text/HTML ; charset=utf-8"), parsed as the WHATWG MIME
// Sniffing standard parses a MIME type: HTTP whitespace around the value
// dropped, a type before the first "/" and a subtype up to the first ";"
// (trailing whitespace dropped), each one or more HTTP token characters;
// parameters are not looked at. Nothing when the value holds no valid media
// type (empty, no "/", a space or comma inside), as a browser then reads the
// body as if no type had been declared.
std::optional<std::string> MediaTypeEssence(std::string_view content_type);

}  // namespace net

#endif  // NEWSBRIEF_NET_MEDIA_TYPE_H_
