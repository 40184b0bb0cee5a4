// The text of a page served as plain text (text/plain): its bytes are all
// text, with no markup to parse and no element to leave out.
#ifndef NEWSBRIEF_PAGE_TEXT_PLAIN_TEXT_H_
#define NEWSBRIEF_PAGE_TEXT_PLAIN_TEXT_H_

#include <string>
#include <string_view>

// Whether the Content-Type field value `content_type` declares plain text:
// its media type is text/plain, in any case and with any parameters.
bool IsPlainText(std::string_view content_type);

// The text of `body`, in UTF-8 whatever its bytes: decoded from the
// encoding its byte-order mark, the charset of `content_type` or else
// detection names (html::PageToUtf8 for plain text: no meta element is
// looked for), the byte-order mark dropped; each CR LF and each lone CR made
// an LF and NUL bytes dropped, as the HTML parser does in text; then cleaned
// by util::TrimHtml.
std::string PlainText(std::string_view body, std::string_view content_type);

#endif  // NEWSBRIEF_PAGE_TEXT_PLAIN_TEXT_H_
