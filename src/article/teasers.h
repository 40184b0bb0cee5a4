// Lists of other stories inside the article's block: "Latest news", "Also
// in the news", "More from the blog". Each card has its title as a heading
// that links to the story, and often an excerpt that reads as prose, so
// neither link density nor sentence marks tell them apart; the linked
// headings do, and that such a list holds little of the article's prose.
// Cards marked up as short `article`s whose title is a link but not a
// heading are told by the link and the want of a heading of their own.
// Carousels and grids of other posts are told by their sameness: three or
// more short boxes side by side, of one tag and class, each with a link
// and two lines or more.
#ifndef NEWSBRIEF_ARTICLE_TEASERS_H_
#define NEWSBRIEF_ARTICLE_TEASERS_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"
#include "article/scoring.h"

namespace article {

// For each entry of `root`'s subtree (indexed from `root`), whether it is a
// list of teasers: a block other than `root` with two headings or more that
// are mostly link text, those at least half of its headings, under 400
// characters of text for each of them, and under a quarter of the prose of
// `root`; or, when `root` holds two or more and they hold under half its
// prose, a card: an `article` under 400 characters that holds a link and no
// heading but linked ones; or a block under half the prose of `root` whose
// element children with text are three or more, all of one tag and class,
// each a container under 400 characters with a link and two lines or more.
std::vector<bool> FindTeaserLists(const std::vector<Entry>& entries, const BlockScores& scores,
                                  std::uint32_t root);

// The block inside `root` (or `root` itself) that scores best when the
// listings in it weigh as boilerplate: teaser lists and runs of cards, told
// by their shape alone. A block around the article and a listing beside it
// (a sidebar of posts, a strip of testimonials) can outscore the article
// by the listing's excerpts; the article alone wins without them.
std::uint32_t NarrowPastListings(const std::vector<Entry>& entries, const BlockScores& scores,
                                 std::uint32_t root);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_TEASERS_H_
