// What a page puts inside its article's block that is not the story's
// text, told by what its elements are rather than by their words: boxes
// that ask the reader for something (a newsletter's sign-up, a survey, a
// search, a reply) hold a field to type into; bylines and the author's box
// hold a link to the author's page.
#ifndef NEWSBRIEF_ARTICLE_FURNITURE_H_
#define NEWSBRIEF_ARTICLE_FURNITURE_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"

namespace article {

// A field the reader types into: a `textarea`, or an `input` for text (of
// no type, or text, email, search, tel, url, number, password). Check boxes
// and buttons are left aside: pages draw task lists, toggles and the
// article's own controls with them.
bool IsTypedField(const html::Node* node);

// A box with a typed field is under this many characters of text.
inline constexpr std::uint32_t kMaxFormBoxChars = 400;
// A byline or an author's box is under this many: a name, a title, a few
// lines of biography.
inline constexpr std::uint32_t kMaxAuthorBoxChars = 600;

// For each entry of `root`'s subtree (indexed from `root`), whether it is
// a block other than `root` to leave out:
// - one that holds a typed field (`fields`: the entries they stand in,
//   from BuildBlockTree), under kMaxFormBoxChars characters, and does not
//   read as prose (ReadsAsProse);
// - one that holds a link to the author (rel="author", or a path segment
//   "author" or "authors"), under kMaxAuthorBoxChars characters, and is
//   neither a paragraph (which may name an author in passing) nor around
//   the headline (an h1).
std::vector<bool> FindFurniture(const std::vector<Entry>& entries,
                                const std::vector<std::uint32_t>& fields, std::uint32_t root);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_FURNITURE_H_
