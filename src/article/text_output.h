// The article as lines: one paragraph, heading, list item or table cell a
// line, a line broken at every block boundary and `br`; white space inside
// a line collapsed to single spaces, none at either end, no empty line, and
// no line of a paragraph's length twice (line_writer.h).
#ifndef NEWSBRIEF_ARTICLE_TEXT_OUTPUT_H_
#define NEWSBRIEF_ARTICLE_TEXT_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "article/block_tree.h"

namespace article {

// The text of the subtrees of `roots` (entries of `entries`, in document
// order, none inside another), leaving out every subtree for whose root
// entry `leave_out` says true (roots themselves are always kept).
std::string Lines(const std::vector<Entry>& entries, const std::vector<std::uint32_t>& roots,
                  const std::function<bool(std::uint32_t)>& leave_out);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_TEXT_OUTPUT_H_
