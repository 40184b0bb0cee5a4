// The page's visible elements in document order, each with the amount of
// text beneath it: what the scoring and the text output both read.
//
// One walk of the tree builds it, one backward pass over the entries sums
// each subtree into its parent: linear in the number of nodes, whatever the
// depth, with no recursion. Entries are 40 bytes, one an element: text
// nodes are counted into their parent's entry, and what IsUnseen() leaves
// out is not entered.
#ifndef NEWSBRIEF_ARTICLE_BLOCK_TREE_H_
#define NEWSBRIEF_ARTICLE_BLOCK_TREE_H_

#include <cstdint>
#include <vector>

#include "article/give_up.h"
#include "html/document.h"

namespace article {

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

struct Entry {
  const html::Node* node;  // an element
  std::uint32_t parent;    // the parent's entry; kNoEntry for the first
  std::uint32_t end;       // the entry after this one's subtree
  // Of the whole subtree's text:
  std::uint32_t chars = 0;        // characters other than white space
  std::uint32_t link_chars = 0;   // of them, inside links
  std::uint32_t punctuation = 0;  // sentence punctuation
  // Of the text whose nearest block (IsBlock) this entry is:
  std::uint32_t own_chars = 0;
  std::uint32_t own_link_chars = 0;
  std::uint32_t own_punctuation = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(Entry) == 40);

// Elements that start a line of their own: paragraphs, headings, list
// items, containers, table rows.
bool IsBlock(const html::Node* node);

// h1 to h6.
bool IsHeading(const html::Node* node);

// The entries of `root`'s subtree, `root` first; empty when `root` is null,
// and when no text of it holds a sentence mark: then no block of it can read
// as prose (scoring.h), and the rest of the walk is saved.
// `poll` is stepped once a node. `fields` gets, once for each field the
// reader types into (IsTypedField, furniture.h), the entry it stands in:
// fields hold no text and have no entries of their own.
std::vector<Entry> BuildBlockTree(const html::Node* root, GiveUpPoll& poll,
                                  std::vector<std::uint32_t>& fields);

// How much of an entry's text is link text, from 0 to 1.
inline double LinkDensity(const Entry& e) {
  return e.chars == 0 ? 0.0 : static_cast<double>(e.link_chars) / e.chars;
}

// Whether more than half of the entry's text is link text: a menu, a list
// of links, a linked heading.
inline bool MostlyLinks(const Entry& e) { return std::uint64_t{e.link_chars} * 2 > e.chars; }

// The same of the text whose nearest block the entry is.
inline bool OwnTextMostlyLinks(const Entry& e) {
  return std::uint64_t{e.own_link_chars} * 2 > e.own_chars;
}

// The fewest characters of a paragraph of prose.
inline constexpr std::uint32_t kMinParagraphChars = 25;

// Whether the block's own text reads as a paragraph of prose: long enough,
// with a sentence mark, not mostly links.
inline bool IsProse(const Entry& e) {
  return e.own_chars >= kMinParagraphChars && e.own_punctuation > 0 && !OwnTextMostlyLinks(e);
}

// The sentence marks that make a whole subtree read as prose whatever its
// name says, with under kProseLinkDensity of it link text; a group of links
// has fewer.
inline constexpr std::uint32_t kProseMarks = 10;
inline constexpr double kProseLinkDensity = 0.2;

// Whether the entry's whole subtree reads as prose.
inline bool ReadsAsProse(const Entry& e) {
  return e.punctuation >= kProseMarks && LinkDensity(e) < kProseLinkDensity;
}

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_BLOCK_TREE_H_
