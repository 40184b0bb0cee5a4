// The text of a page as a reader sees it, when no article is taken from it:
// all of it but scripts, styles, titles, templates and what the markup hides
// (hidden.h, MarkupHides), as lines the way the article comes out
// (line_writer.h). Text that no reader sees (a `style` or `title` inside the
// body, a display:none copy of the article) is not sent on as the page's.
#ifndef NEWSBRIEF_ARTICLE_VISIBLE_TEXT_H_
#define NEWSBRIEF_ARTICLE_VISIBLE_TEXT_H_

#include <string>

#include "html/document.h"

namespace article {

// The visible text of `root`'s subtree; "" when `root` is null. One walk of
// the tree, without recursion.
std::string VisibleText(const html::Node* root);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_VISIBLE_TEXT_H_
