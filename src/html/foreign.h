// SVG and MathML elements: the name and attribute adjustments that the
// tokenizer's lower-cased names need, and the start tags that end foreign
// content.
#ifndef NEWSBRIEF_HTML_FOREIGN_H_
#define NEWSBRIEF_HTML_FOREIGN_H_

#include <span>
#include <string_view>

#include "html/document.h"
#include "html/tag.h"
#include "html/token.h"

namespace html {

// The camel-case SVG element name for a lower-cased one ("foreignObject"),
// or the name itself.
std::string_view AdjustSvgTagName(std::string_view name);

// An attribute of a foreign element with its name adjusted: the SVG or MathML
// case fixes, and the xlink/xml/xmlns namespaces.
Attr AdjustForeignAttribute(Namespace ns, const Attribute& attr);

// Whether a start tag in foreign content closes the foreign elements and is
// handled by the HTML rules instead (b, div, table, font with color, ...).
bool BreaksOutOfForeignContent(Tag tag, std::span<const Attribute> attributes);

}  // namespace html

#endif  // NEWSBRIEF_HTML_FOREIGN_H_
