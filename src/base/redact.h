// Hiding the password of a URL wherever a URL is printed.
//
// Works on the raw text, whether or not it parses: a URL that cannot be
// parsed, or whose password holds characters left unescaped, is printed in
// errors too. The password is everything from the first ":" of the
// authority (after the scheme's "//") to the LAST "@" of the text, since a
// password may hold "/", "?", "#", "@" and ":" unescaped; it is shown as
// "***". A text without a password is returned as it is: no "//" (as in
// "mailto:editor@example.com"), no ":" before the first "/", "?" or "#" of
// the authority, or no "@" after that ":". A ":" followed by digits, as in
// "http://site:8080/share?to=a@b.example", may be a port or a password of
// digits ("http://u:123/x@host/"): "***" stands for everything up to the
// last "@" there too. Such a URL reads two ways, and the client sends
// nothing to it (net/url.h), so the host shown is never one connected to.
#ifndef NEWSBRIEF_BASE_REDACT_H_
#define NEWSBRIEF_BASE_REDACT_H_

#include <string>
#include <string_view>

namespace base {

// "http://u:secret@host/x" -> "http://u:***@host/x". With
// `authority_first`, a text without "//" is read as starting with the
// authority, as proxy values and URL settings without a scheme are:
// "u:secret@proxy:3128" -> "u:***@proxy:3128".
std::string RedactUrl(std::string_view raw, bool authority_first = false);

}  // namespace base

#endif  // NEWSBRIEF_BASE_REDACT_H_
