// What the story itself introduces with a colon ("Many patches were sent
// for review:", "Key topics discussed in the guide include:", "主要内容如下："):
// the list or block that follows is the article's own, though it be a list
// of links, of linked headings, or after the article's core, where such
// blocks are mostly a page's furniture. So is a table of data (data_table.h)
// after the core.
#ifndef NEWSBRIEF_ARTICLE_INTRODUCED_H_
#define NEWSBRIEF_ARTICLE_INTRODUCED_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "article/block_tree.h"
#include "html/document.h"

namespace article {

// Whether the text just before `node` (in document order, not counting
// white space) ends in a colon, ASCII or full-width, and is a sentence, not
// a label ("Tags:", "Share this:"). Looks back a few dozen nodes at most.
bool IntroducedByColon(const html::Node* node);

// For each entry of `root`'s subtree (indexed from `root`), whether it is
// introduced: `left_out` says it would be left out, and it is
// IntroducedByColon or IsDataTable, or a block around it is introduced.
std::vector<bool> FindIntroduced(const std::vector<Entry>& entries, std::uint32_t root,
                                 const std::function<bool(std::uint32_t)>& left_out);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_INTRODUCED_H_
