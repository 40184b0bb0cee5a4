// Which blocks of a page are its article.
//
// Every paragraph-like block (one with at least kMinParagraphChars of its
// own text, not mostly link text) scores for the containers above it: one
// point, one per sentence mark, one per 100 characters (at most three); its
// container takes the whole, the next one up half, the one above a third.
// A container's score then gains or loses for its class and id words
// (class_words.h) and its kind (an `article` or `main` element,
// itemprop="articleBody", role="main"), and shrinks with its link density.
// The best container is the article, together with those of its siblings
// that score near it or are paragraphs of prose themselves.
#ifndef NEWSBRIEF_ARTICLE_SCORING_H_
#define NEWSBRIEF_ARTICLE_SCORING_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"

namespace article {

inline constexpr std::uint32_t kMinParagraphChars = 25;

// The entries whose subtrees make the article, in document order; empty
// when no block of the page scores at all (a page of links, a login form).
std::vector<std::uint32_t> ChooseArticle(const std::vector<Entry>& entries);

// Whether the markup itself says that `node` holds the article body or the
// page's main content.
bool MarkedAsArticle(const html::Node* node);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_SCORING_H_
