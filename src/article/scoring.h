// Which block of a page is its article.
//
// Each block's own text (the text whose nearest block it is) is weighed:
// prose (at least kMinParagraphChars characters with a sentence mark, mostly
// not link text) counts for the article by its length; link text counts
// against it; text inside a boilerplate region (boilerplate.h), and short
// text without a sentence mark, count a little against it. A block's score
// is the sum over its subtree, so the best-scoring block is the one that
// holds the most prose with the least else around it, however deep the page
// nests its paragraphs. Blocks the markup marks as the article (an `article`
// or `main` element, itemprop="articleBody", role="main") or names so
// ("entry-content", "正文") gain a little, to win near ties; a marked block
// inside the best one that holds most of its score is taken instead, and so
// is the marked block that holds most of the page's prose when the best one
// holds little of it (an article of many links: lists of courses, products,
// sources); and so is any block that holds most of the page's prose when the
// best one holds under half of that (the column of a table layout whose
// related links pulled its score down).
#ifndef NEWSBRIEF_ARTICLE_SCORING_H_
#define NEWSBRIEF_ARTICLE_SCORING_H_

#include <cstdint>
#include <vector>

#include "article/block_tree.h"

namespace article {

// What an element's markup says of it, as bits of BlockScores::marks.
enum Mark : std::uint8_t {
  kMarked = 1,        // MarkedAsArticle
  kNamedArticle = 2,  // the class and id words weigh above 0 (class_words.h)
  kNamedOther = 4,    // they weigh below 0
  kOtherRole = 8,     // its ARIA role or microdata property is other than the text
};

// What the scoring found, entry by entry: 9 bytes and 2 bits an entry.
struct BlockScores {
  std::vector<std::uint8_t> marks;   // Mark bits
  std::vector<float> score;          // the sum of the subtree's text weights
  std::vector<std::uint32_t> prose;  // the characters of prose in the subtree
  std::vector<bool> region;          // the entry starts a boilerplate region
  std::vector<bool> boilerplate;     // the entry starts or lies in one
};

BlockScores ScoreBlocks(const std::vector<Entry>& entries);

// The entry whose subtree is the article; kNoEntry when no block of the page
// holds enough prose (a page of links, a login form).
std::uint32_t ChooseArticle(const std::vector<Entry>& entries, const BlockScores& scores);

// Whether the markup itself says that `node` holds the article body or the
// page's main content.
bool MarkedAsArticle(const html::Node* node);

class ClassWeights;

// The Mark bits of an element; without `weights`, kMarked alone.
std::uint8_t MarksOf(const html::Node* element, ClassWeights* weights);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_SCORING_H_
