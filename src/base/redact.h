// Hiding the password of a URL wherever a URL is printed.
//
// Works on the raw text, whether or not it parses: a URL that cannot be
// parsed, or whose password holds characters left unescaped, is printed in
// errors too. The password is everything from the first ":" of the
// authority (after the scheme's "//") to the LAST "@" of the text, since a
// password may hold "/", "?", "#", "@" and ":" unescaped; it is shown as
// "***". A text without a password is returned as it is: no "//" (as in
// "mailto:editor@example.com"), no ":" before the first "/", "?" or "#" of
// the authority, no "@" after that ":", or a ":" followed by a port (digits
// only, up to the first "/", "?" or "#") with the "@" beyond it, as in
// "http://site:8080/share?to=a@b.example". A URL with a password and an "@"
// in its path loses that part of the path too: "***" then stands for
// everything up to the last "@".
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
