// Article text: the headline and body text of the article a page carries,
// without its navigation, banners, share and subscribe blocks, author boxes,
// related links, comments, ads, cookie notices, footers and figure captions.
//
//   const html::Document doc = html::Parse(page, options);
//   std::string text = article::ArticleText(doc);  // "" when no article is found
//
// How the article is told apart (scoring.h): paragraphs of prose, counted in
// characters and sentence marks (full-width ones as much as ASCII ones),
// score for the blocks that hold them; class and id words (class_words.h),
// semantic elements and link density weigh in; hidden and non-text content
// is never read (hidden.h); boilerplate inside the chosen block is left out
// (boilerplate.h, edges.h, teasers.h), unless the story introduces it with a
// colon (introduced.h). The text comes out a block a line (text_output.h).
//
// Knows nothing of the network, news records or the job: a parsed tree in,
// text out. Linear in the size of the tree, without recursion; what it
// builds beside the tree is smaller than the tree.
#ifndef NEWSBRIEF_ARTICLE_ARTICLE_TEXT_H_
#define NEWSBRIEF_ARTICLE_ARTICLE_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "html/document.h"

namespace article {

// The article text of `doc`, or "" when no block of it reads as an article
// (a page that is one big list, a login wall) or it has no body. An article
// shorter than `min_bytes` is widened to the nearest block around it, below
// the body, whose text reaches that, leaving out only boilerplate regions
// and link groups; it is given as it is when there is none.
std::string ArticleText(const html::Document& doc, size_t min_bytes = 0);

// Whether the page whose (UTF-8) bytes are `page` may hold an article at
// all: one without a sentence mark anywhere, markup included, has no block
// that reads as prose, and its tree need not be searched. A scan of the
// bytes that stops at the first mark, on an ordinary page a few bytes in.
bool MayHoldArticle(std::string_view page);

struct ArticleSearch {
  std::string text;      // as ArticleText gives it
  bool gave_up = false;  // the search stopped before it was done: `text` is ""
};

// ArticleText, given up part way when `give_up` (asked now and then, at
// most a few thousand nodes apart) says so, or when memory runs out.
ArticleSearch SeekArticle(const html::Document& doc, const std::function<bool()>& give_up,
                          size_t min_bytes = 0);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_ARTICLE_TEXT_H_
