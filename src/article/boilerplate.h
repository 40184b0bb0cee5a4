// The blocks of a page that are not its article's text: navigation, asides,
// footers, menus, forms and blocks named for boilerplate (class_words.h),
// and inside the article also lists, tables and containers that are mostly
// links and hold few sentences (share bars, tag lists, "related stories").
#ifndef NEWSBRIEF_ARTICLE_BOILERPLATE_H_
#define NEWSBRIEF_ARTICLE_BOILERPLATE_H_

#include <cstdint>

#include "article/block_tree.h"

namespace article {

// Whether `e` with all beneath it is boilerplate for what it is: a nav,
// aside, footer, menu or search element, or a figure caption (credits and
// picture notes, not the article's running text); an element whose ARIA
// role is a landmark or widget of the page around the text (banner,
// contentinfo, complementary, search, dialog, tooltip, menu) or whose
// microdata property is the author, the publisher, a comment, a caption or
// a date (kOtherRole, scoring.h); or a form or an element whose class and
// id words name boilerplate, unless it reads as prose (ReadsAsProse) and is
// not named for comments or the like (NamesOtherProse). Never when it holds
// the page's main content (`holds_main`: a `main` element, role="main",
// itemprop="articleBody" or the h1): a misnamed wrapper
// ("page-header-A-footer", "lte-banner-w980", "field--label-hidden") or an
// aside left open around the page must not take the article with it.
// `marks` are the element's Mark bits (scoring.h).
bool IsBoilerplateRegion(const Entry& e, bool holds_main, std::uint8_t marks);

// Whether `e`, an element inside the article, is a group of links with few
// sentences (a share bar, a tag list, "related stories"); `marks` as above.
// Not when it holds `prose` (scoring.h: characters of prose paragraphs) at
// all: a section of the story that heads a list of links (sources, changes,
// downloads) with a paragraph of its own is the story's.
bool IsLinkGroup(const Entry& e, std::uint8_t marks, std::uint32_t prose);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_BOILERPLATE_H_
