// Which parts of a page a reader never sees as text, and so never belong to
// its article: scripts, styles, form controls, embedded objects, and what the
// markup hides (the hidden attribute, aria-hidden="true", an inline style of
// display:none or visibility:hidden), except the blocks a streaming server
// sends hidden for its script to show (id "S:" and a hexadecimal number) and
// the folded panels of an accordion or a set of tabs (aria-labelledby names
// the heading or tab that opens them): the reader opens them to read on.
#ifndef NEWSBRIEF_ARTICLE_HIDDEN_H_
#define NEWSBRIEF_ARTICLE_HIDDEN_H_

#include "html/document.h"

namespace article {

// Whether the subtree of `node` is left out of the article text whole: a
// comment or doctype, an element that holds no reading text, or one that
// the markup hides, unless it is a folded panel.
bool IsUnseen(const html::Node* node);

// Whether the element's markup hides it from every reader: the hidden
// attribute (but not on streamed content) or an inline style that hides.
bool MarkupHides(const html::Node* element);

// Whether an inline style attribute's value hides the element (display:none
// or visibility:hidden, in any case, with any spacing).
bool StyleHides(std::string_view style);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_HIDDEN_H_
