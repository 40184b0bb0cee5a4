#include "article/data_table.h"

#include "html/tag.h"

namespace article {

namespace {

// A source or a footnote may be linked; a row of links is not data.
constexpr double kDataTableLinkDensity = 0.1;

int CellsOf(const html::Node* row) {
  int cells = 0;
  for (const html::Node* c = row->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->IsElement() && (c->Is(html::Tag::kTd) || c->Is(html::Tag::kTh))) ++cells;
  }
  return cells;
}

}  // namespace

bool IsDataTable(const Entry& e) {
  const html::Node* table = e.node;
  if (!table->Is(html::Tag::kTable) || table->ns() != html::Namespace::kHtml) return false;
  if (e.chars == 0 || LinkDensity(e) >= kDataTableLinkDensity) return false;
  // The walk stops at the second such row; only a table of one-cell rows is
  // walked whole, and a caller asks once for each table it leaves out.
  int rows = 0;
  for (const html::Node* n = table; n != nullptr; n = html::NextInTree(n, table)) {
    if (n->IsElement() && n->Is(html::Tag::kTr) && CellsOf(n) >= 2 && ++rows == 2) return true;
  }
  return false;
}

bool DataTables::IsDataCell(std::uint32_t cell) {
  const html::Node* node = entries_[cell].node;
  if (node->ns() != html::Namespace::kHtml) return false;
  switch (node->tag()) {
    case html::Tag::kTd:
    case html::Tag::kTh:
      break;
    default:
      return false;
  }
  // A cell's table is three entries up at most: its row, a tbody, thead or
  // tfoot, then the table.
  std::uint32_t table = entries_[cell].parent;
  for (int up = 0; up < 3 && table != kNoEntry; ++up, table = entries_[table].parent) {
    if (entries_[table].node->Is(html::Tag::kTable)) break;
  }
  if (table == kNoEntry || !entries_[table].node->Is(html::Tag::kTable)) return false;
  if (known_.empty()) known_.assign(entries_.size(), 0);
  if (known_[table] == 0) known_[table] = IsDataTable(entries_[table]) ? 1 : -1;
  return known_[table] == 1;
}

}  // namespace article
