// Tables of data: rows of two cells or more and next to no links (a
// comparison, a price list, a ranking). Such a table is the article's own
// wherever it stands; a table laid out for a page's furniture has one cell a
// row, or links in each.
#ifndef NEWSBRIEF_ARTICLE_DATA_TABLE_H_
#define NEWSBRIEF_ARTICLE_DATA_TABLE_H_

#include "article/block_tree.h"

namespace article {

// Whether the entry is a table with text, under a tenth of it link text,
// and two rows or more of two cells or more.
bool IsDataTable(const Entry& e);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_DATA_TABLE_H_
