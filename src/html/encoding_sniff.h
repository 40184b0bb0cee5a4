// The pieces from which a page's declared encoding is read, the way the HTML
// standard reads them: a byte-order mark, the charset parameter of the
// response's Content-Type, a prescan of the page's first 1024 bytes for a
// meta element that declares one, and the meta rule that the prescan and the
// tree builder share. Labels are those of the Encoding standard
// (encoding_labels.h); an unknown label declares nothing. decode.h puts them
// in order.
//
//   std::optional<html::Encoding> e = html::EncodingFromContentType("text/html; charset=gbk");
#ifndef NEWSBRIEF_HTML_ENCODING_SNIFF_H_
#define NEWSBRIEF_HTML_ENCODING_SNIFF_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "html/encoding_labels.h"
#include "html/token.h"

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
  // Every known encoding, as the meta element names it (UTF-16 stays
  // UTF-16): for markup already decoded from UTF-16, where a meta that names
  // UTF-16 is right.
  kAsWritten,
};

// Whether a declaration of `encoding` counts under `which`.
bool Counts(Encoding encoding, Declarations which);

// What a meta element that names `encoding` declares: UTF-16 means UTF-8
// (the page could be read as ASCII up to it), x-user-defined means
// windows-1252.
Encoding MetaEncoding(Encoding encoding);

// What a meta element that names `named` declares under `which`: its
// MetaEncoding (`named` itself under kAsWritten), if that counts.
std::optional<Encoding> MetaDeclares(Encoding named, Declarations which);

// "Extracting a character encoding from a meta element": the encoding that
// the value of a content attribute ("text/html; charset=gb2312") names.
std::optional<Encoding> EncodingFromMetaContent(std::string_view content);

// The two readings of a meta element's declaration.
enum class MetaRule : unsigned char {
  // The prescan's: a charset attribute decides, whatever it names.
  kPrescan,
  // The tree builder's: a charset attribute that names no encoding is passed
  // over to the content-type pragma.
  kTreeBuilder,
};

// The encoding named by a meta element with `attributes` (names in lower
// case, each name once, in source order): its charset attribute, or else
// the charset in its content attribute when http-equiv is "content-type"
// (ASCII case ignored); as named, before MetaDeclares.
std::optional<Encoding> MetaDeclaration(std::span<const Attribute> attributes, MetaRule rule);

// The standard's "prescan a byte stream to determine its encoding" over the
// first kPrescanLength bytes: `<meta charset>`, or `<meta http-equiv=
// content-type content="...charset=...">`, the first that declares a known
// encoding that counts under `which` (MetaDeclares), skipping comments and
// the insides of other tags; or UTF-16 for an XML declaration in UTF-16.
std::optional<Encoding> PrescanEncoding(std::string_view bytes,
                                        Declarations which = Declarations::kAll);

}  // namespace html

#endif  // NEWSBRIEF_HTML_ENCODING_SNIFF_H_
