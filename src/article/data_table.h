// Tables of data: rows of two cells or more and next to no links (a
// comparison, a price list, a ranking). Such a table is the article's own
// wherever it stands; a table laid out for a page's furniture has one cell a
// row, or links in each.
#ifndef NEWSBRIEF_ARTICLE_DATA_TABLE_H_
#define NEWSBRIEF_ARTICLE_DATA_TABLE_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"

namespace article {

// Whether the entry is a table with text, under a tenth of it link text,
// and two rows or more of two cells or more.
bool IsDataTable(const Entry& e);

// Whether table cells are a data table's, each table weighed once: a page
// may ask of every cell of a long table, and a table of one-cell rows is
// walked whole. Holds a reference to `entries`.
class DataTables {
 public:
  explicit DataTables(const std::vector<Entry>& entries) : entries_(entries) {}

  // Whether the entry is a cell (td, th) of a data table.
  bool IsDataCell(std::uint32_t cell);

 private:
  const std::vector<Entry>& entries_;
  std::vector<std::int8_t> known_;  // per entry: 0 not asked, 1 data, -1 not
};

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_DATA_TABLE_H_
