// Pages in legacy encodings, turned into the UTF-8 the parser reads.
//
// Bytes that are valid UTF-8 are used as they are whatever the page declares
// (many pages that declare GBK hold UTF-8). Two exceptions: ISO-2022-JP,
// seven-bit and so always valid UTF-8, is decoded when declared and the page
// is ASCII with escape sequences; and UTF-16 without a byte-order mark is
// decoded when declared and the first kUtf16Sample bytes have the NULs of
// ASCII in UTF-16 (at least a quarter of the odd bytes for UTF-16LE, of the
// even ones for UTF-16BE).
//
// Any other page is decoded to UTF-8, with glibc's iconv, from the first of:
// a byte-order mark; UTF-8 when the bytes are mostly UTF-8 (stray bytes
// aside); the charset of the response's Content-Type; a meta element in the
// first 1024 bytes (the prescan); a meta element later in the head
// (head_declaration.h); the encoding uchardet detects (encoding_detect.h).
// A declaration of UTF-8, which such bytes contradict, or of an encoding
// not decoded here is passed over. Plain text declares nothing in itself:
// for it only the byte-order mark and the Content-Type count. What comes out
// is always valid UTF-8.
#ifndef NEWSBRIEF_HTML_DECODE_H_
#define NEWSBRIEF_HTML_DECODE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "html/encoding_labels.h"
#include "html/encoding_sniff.h"

namespace html {

// What a page is: HTML, whose meta elements may declare its encoding, or
// plain text (text/plain), whose bytes are all text.
enum class PageKind : unsigned char { kHtml, kPlainText };

// How much of a page without a byte-order mark is looked at for the NULs of
// UTF-16.
inline constexpr size_t kUtf16Sample = 1024;

// `bytes` decoded from `encoding` into UTF-8. A byte sequence the decoder
// rejects becomes U+FFFD and decoding goes on at the next byte (the next
// two-byte unit in UTF-16); a sequence cut off by the end becomes U+FFFD.
// Nothing for UTF-8 and "replacement", which are not decoded, or when the
// system has no converter for the encoding.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, Encoding encoding);

// The encoding a page declares, the first that counts under `which`, in the
// standard's order: the charset of the Content-Type field value
// `content_type`; for HTML, a meta element in the first kPrescanLength bytes
// (the prescan), then one later in the head (HeadMetaEncoding). A byte-order
// mark, which comes before all of them, PageToUtf8 reads itself.
// With Reach::kPrescan it stops before the head, which costs a parse.
enum class Reach : unsigned char { kPrescan, kHead };
std::optional<Encoding> DeclaredEncoding(std::string_view bytes, std::string_view content_type,
                                         Declarations which, PageKind kind = PageKind::kHtml,
                                         Reach reach = Reach::kHead);

// The page `bytes` in UTF-8, as described above, given the response's
// Content-Type field value `content_type` (empty when there is none);
// nothing when the bytes are valid UTF-8 and to be taken as they are. A byte
// or sequence the encoding does not allow becomes U+FFFD. A UTF-16
// byte-order mark is dropped with the decoding.
std::optional<std::string> PageToUtf8(std::string_view bytes, std::string_view content_type,
                                      PageKind kind = PageKind::kHtml);

}  // namespace html

#endif  // NEWSBRIEF_HTML_DECODE_H_
