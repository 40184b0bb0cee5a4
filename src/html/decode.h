// Pages in legacy encodings, turned into the UTF-8 the parser reads.
//
// Bytes that are valid UTF-8 are used as they are whatever the page declares
// (many pages that declare GBK hold UTF-8). The one exception is
// ISO-2022-JP: seven-bit, so always valid UTF-8, it is decoded when declared
// and the page is ASCII with escape sequences.
//
// Any other page is decoded to UTF-8, with glibc's iconv, from the first of:
// a byte-order mark; UTF-8 when the bytes are mostly UTF-8 (stray bytes
// aside); the charset of the response's Content-Type; a meta element in the
// first 1024 bytes (the prescan); a meta element later in the head
// (head_declaration.h); the encoding uchardet detects (encoding_detect.h).
// A declaration of UTF-8, which such bytes contradict, or of an encoding
// not decoded here is passed over. What comes out is always valid UTF-8.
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

// The page `bytes` in UTF-8, as described above, given the response's
// Content-Type field value `content_type` (empty when there is none);
// nothing when the bytes are valid UTF-8 and to be taken as they are. A byte
// or sequence the encoding does not allow becomes U+FFFD. A UTF-16
// byte-order mark is dropped with the decoding.
std::optional<std::string> PageToUtf8(std::string_view bytes, std::string_view content_type);

}  // namespace html

#endif  // NEWSBRIEF_HTML_DECODE_H_
