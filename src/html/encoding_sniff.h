// Which encoding a page declares, the way the HTML standard determines it:
// a byte-order mark first, then the charset parameter of the response's
// Content-Type, then a prescan of the page's first 1024 bytes for a meta
// element that declares one. Labels are those of the Encoding standard
// (encoding_labels.h); an unknown label declares nothing.
//
//   std::optional<html::Encoding> e = html::SniffEncoding(page, "text/html; charset=gbk");
#ifndef NEWSBRIEF_HTML_ENCODING_SNIFF_H_
#define NEWSBRIEF_HTML_ENCODING_SNIFF_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "html/encoding_labels.h"

namespace html {

// How many bytes the prescan looks at.
inline constexpr std::size_t kPrescanLength = 1024;

// The encoding `label` names, ignoring ASCII case and the ASCII white space
// around it ("get an encoding").
std::optional<Encoding> EncodingForLabel(std::string_view label);

// The encoding's name in the Encoding standard ("GBK", "windows-1252").
std::string_view EncodingName(Encoding encoding);

// UTF-8, UTF-16BE or UTF-16LE when `bytes` starts with that byte-order mark.
std::optional<Encoding> EncodingFromBom(std::string_view bytes);

// The encoding that the charset parameter of a Content-Type field value
// names ("text/html; charset=\"GBK\""), if any.
std::optional<Encoding> EncodingFromContentType(std::string_view content_type);

// Which declared encodings count.
enum class Declarations : unsigned char {
  // Every known encoding, as the standard has it.
  kAll,
  // Those that decode bytes that are not UTF-8: a declaration of UTF-8 (or,
  // in a meta element, of UTF-16, which means UTF-8 there) or of
  // "replacement" is passed over like an unknown label.
  kLegacy,
};

// Whether a declaration of `encoding` counts under `which`.
bool Counts(Encoding encoding, Declarations which);

// What a meta element that names `encoding` declares: UTF-16 means UTF-8
// (the page could be read as ASCII up to it), x-user-defined means
// windows-1252.
Encoding MetaEncoding(Encoding encoding);

// "Extracting a character encoding from a meta element": the encoding that
// the value of a content attribute ("text/html; charset=gb2312") names.
std::optional<Encoding> EncodingFromMetaContent(std::string_view content);

// The standard's "prescan a byte stream to determine its encoding" over the
// first kPrescanLength bytes: `<meta charset>`, or `<meta http-equiv=
// content-type content="...charset=...">`, the first that names a known
// encoding that counts under `which`, skipping comments and the insides of
// other tags. The encoding is the meta's (MetaEncoding).
std::optional<Encoding> PrescanEncoding(std::string_view bytes,
                                        Declarations which = Declarations::kAll);

// The three above in the standard's order: byte-order mark, Content-Type,
// prescan.
std::optional<Encoding> SniffEncoding(std::string_view bytes, std::string_view content_type);

}  // namespace html

#endif  // NEWSBRIEF_HTML_ENCODING_SNIFF_H_
