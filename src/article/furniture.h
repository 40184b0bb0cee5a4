// What a page puts inside its article's block that is not the story's
// text, told by the kind of its elements: boxes that ask the reader for
// something (a newsletter's sign-up, a survey, a search, a rating) hold a
// field to fill in.
#ifndef NEWSBRIEF_ARTICLE_FURNITURE_H_
#define NEWSBRIEF_ARTICLE_FURNITURE_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"
#include "article/scoring.h"

namespace article {

// A field the reader types into: a `textarea`, or an `input` for text (of
// no type, or text, email, search, tel, url, number, password). Check boxes
// and buttons are left aside: pages draw task lists, toggles and the
// article's own controls with them.
bool IsTypedField(const html::Node* node);

// For each entry of `root`'s subtree (indexed from `root`), whether it is
// a block other than `root` that holds a typed field (`fields`: the entries
// they stand in, from BuildBlockTree), under kMaxFormBoxChars characters of
// text, and does not read as prose (ReadsAsProse).
inline constexpr std::uint32_t kMaxFormBoxChars = 400;

std::vector<bool> FindFurniture(const std::vector<Entry>& entries,
                                const std::vector<std::uint32_t>& fields, std::uint32_t root);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_FURNITURE_H_
