// Where the article's prose starts and ends. Before the first paragraph of
// prose and after the last one, a chosen block often still holds bylines,
// dates, share bars, "Like this:" and "Read more" links: such weak blocks
// are left out there, and headings too after the last one. After the block
// that holds most of the prose, the blocks a page puts after its story are
// left out too, however much they read like prose.
#ifndef NEWSBRIEF_ARTICLE_EDGES_H_
#define NEWSBRIEF_ARTICLE_EDGES_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"
#include "article/data_table.h"
#include "article/scoring.h"

namespace article {

// The first and the last paragraph of prose in the subtree of `root`
// outside boilerplate regions; both kNoEntry when there is none.
struct ProseSpan {
  std::uint32_t first = kNoEntry;
  std::uint32_t last = kNoEntry;
};

ProseSpan FindProse(const std::vector<Entry>& entries, const BlockScores& scores,
                    std::uint32_t root);

// The entry after the article's core: the deepest block inside `root` (or
// `root` itself) that holds kCoreProseShare of its prose. What follows the
// core inside `root` is what a page puts after its story (the author's
// bio, calls to action, related posts, comments), except paragraphs of
// their own, which may well end the story.
inline constexpr double kCoreProseShare = 0.7;

std::uint32_t CoreEnd(const std::vector<Entry>& entries, const BlockScores& scores,
                      std::uint32_t root);

// Whether `i`, an entry inside the article from `core_end` on, is a block
// after the core to leave out: anything but a paragraph.
bool AfterCore(const std::vector<Entry>& entries, std::uint32_t core_end, std::uint32_t i);

// Whether `i`, an entry inside the article, is a weak block wholly before
// or after `span`: one that is mostly links or shorter than a paragraph,
// and not a heading before it, nor a cell of a data table after it (a table
// closing the story is its own, however short its cells; a row shorter
// than a paragraph is left out still).
bool OutsideProse(const std::vector<Entry>& entries, const ProseSpan& span, std::uint32_t i,
                  DataTables& tables);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_EDGES_H_
