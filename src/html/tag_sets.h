// The element categories that the tree-construction rules ask about, declared
// once as data: "special", "formatting", the scope boundaries, the elements
// whose end tags are implied.
#ifndef NEWSBRIEF_HTML_TAG_SETS_H_
#define NEWSBRIEF_HTML_TAG_SETS_H_

#include <cstdint>
#include <span>

#include "html/document.h"
#include "html/tag.h"
#include "html/token.h"

namespace html {

enum class Scope : std::uint8_t { kDefault, kListItem, kButton, kTable, kSelect };

// HTML elements (and the few MathML/SVG ones) in the "special" category.
bool IsSpecial(const Node* element);
// HTML tags of the "formatting" category (a, b, big, code, em, font, ...).
bool IsFormattingTag(Tag tag);
// Whether `element` ends the search of a "has an element in scope" walk.
bool IsScopeBoundary(const Node* element, Scope scope);
// What the stack of open elements notes about an element, in one look-up:
// bit N (N < 4) is set when `element` is a boundary of Scope(N) (default,
// list item, button, table), and the bits below as named.
inline constexpr std::uint8_t kRoleSpecial = 1 << 4;       // IsSpecial()
inline constexpr std::uint8_t kRoleListItemStop = 1 << 5;  // special, not address, div or p
inline constexpr std::uint8_t kRoleByName = 1 << 6;        // foreign, or HTML with kUnknown
std::uint8_t StackRoles(const Node* element);
// Elements whose end tags "generate implied end tags" pops (dd, dt, li, ...);
// `thoroughly` adds the table parts, as the standard's thorough variant does.
bool HasImpliedEndTag(const Node* element, bool thoroughly);
// h1 ... h6.
bool IsHeadingTag(Tag tag);
// The start tags that the body, after-head and template modes hand to the
// in-head rules: base, basefont, bgsound, link, meta, noframes, script,
// style, template, title.
bool IsHeadContentTag(Tag tag);
// The start tags of block elements that close an open p first (address,
// article, aside, ..., div, ..., ul), and the end tags that close a block in
// scope (the same but p, and button, listing, pre, select).
bool IsBlockStartTag(Tag tag);
bool IsBlockEndTag(Tag tag);
// caption, col, colgroup, tbody, td, tfoot, th, thead, tr.
bool IsTablePartTag(Tag tag);
// Whether a start tag is an input of type "hidden".
bool IsHiddenInput(std::span<const Attribute> attributes);

// Integration points, where foreign content switches back to HTML rules.
bool IsMathmlTextIntegrationPoint(const Node* element);
bool IsHtmlIntegrationPoint(const Node* element);

}  // namespace html

#endif  // NEWSBRIEF_HTML_TAG_SETS_H_
