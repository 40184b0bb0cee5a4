// Pages in legacy encodings, turned into the UTF-8 the parser reads.
//
// Only pages that need it are converted: bytes that are valid UTF-8 are used
// as they are whatever the page declares (many pages that declare GBK hold
// UTF-8), and so are pages that declare nothing, UTF-8 or an encoding that
// is not decoded here. Everything else is decoded from the encoding that
// SniffEncoding() finds, with glibc's iconv. The one exception is
// ISO-2022-JP: seven-bit, so always valid UTF-8, it is decoded when declared
// and the page is ASCII with escape sequences.
#ifndef NEWSBRIEF_HTML_DECODE_H_
#define NEWSBRIEF_HTML_DECODE_H_

#include <optional>
#include <string>
#include <string_view>

#include "html/encoding_labels.h"

namespace html {

// `bytes` decoded from `encoding` into UTF-8. A byte sequence the decoder
// rejects becomes U+FFFD and decoding goes on at the next byte (the next
// two-byte unit in UTF-16); a sequence cut off by the end becomes U+FFFD.
// Nothing for UTF-8 and "replacement", which are not decoded, or when the
// system has no converter for the encoding.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, Encoding encoding);

// The page `bytes` in UTF-8 when it is in a legacy encoding that it (or the
// response's Content-Type field value `content_type`) declares; nothing when
// the bytes are to be taken as they are. A UTF-16 byte-order mark is dropped
// with the decoding.
std::optional<std::string> PageToUtf8(std::string_view bytes, std::string_view content_type);

}  // namespace html

#endif  // NEWSBRIEF_HTML_DECODE_H_
