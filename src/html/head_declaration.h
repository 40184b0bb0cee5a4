// The encoding that a meta element in a page's head declares, found as tree
// construction meets the head: past the prescan's first kilobyte too, but not
// inside comments, raw text (script, style, title, noscript) or a template,
// nor in the body. This is the standard's "change the encoding" rule for a
// meta element in the head, asked for up front instead of during the parse.
//
//   if (auto e = html::HeadMetaEncoding(page, html::Declarations::kLegacy)) ...
#ifndef NEWSBRIEF_HTML_HEAD_DECLARATION_H_
#define NEWSBRIEF_HTML_HEAD_DECLARATION_H_

#include <optional>
#include <string_view>

#include "html/encoding_labels.h"
#include "html/encoding_sniff.h"

namespace html {

// The first meta element in the head of `bytes` (read as an ASCII-compatible
// encoding) whose `charset`, or `http-equiv="content-type"` with `content`,
// names an encoding that counts under `which`; the encoding is the meta's
// (MetaDeclares). Parses the head only.
std::optional<Encoding> HeadMetaEncoding(std::string_view bytes, Declarations which);

}  // namespace html

#endif  // NEWSBRIEF_HTML_HEAD_DECLARATION_H_
