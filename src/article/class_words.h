// What the words of an element's class and id say about it. Authors name
// their blocks: "entry-content", "article-body" or "正文" mark the article;
// "nav", "sidebar", "comments", "share", "cookie-banner" mark what is not.
#ifndef NEWSBRIEF_ARTICLE_CLASS_WORDS_H_
#define NEWSBRIEF_ARTICLE_CLASS_WORDS_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "html/document.h"

namespace article {

// The words of `names` (a class or id value) that mark article text, less
// those that mark anything else. Words are split at anything but ASCII
// letters and digits and compared without case; a few long words count
// inside longer ones too ("commentlist", "socialshare").
int NameWeight(std::string_view names);

// NameWeight of class values, each distinct value weighed once: a page
// repeats a few class names on thousands of elements. Holds views of the
// values, so it lives no longer than their document.
class ClassWeights {
 public:
  int OfClass(std::string_view names);

 private:
  // An open-addressed table: a lookup is a hash of the value's bytes, eight
  // at a time, and one comparison, where a general map's would cost more
  // than weighing the value again.
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view names;
    int weight = 0;
    bool used = false;
  };
  void Grow();
  std::vector<Slot> slots_ = std::vector<Slot>(256);
  size_t used_ = 0;
};

// Whether one of the words of `names`, a space-separated list (a role,
// itemprop or rel value), is one of `words`, compared with case.
bool HasAnyWord(std::string_view names, std::span<const std::string_view> words);

// Whether the element's class or id names prose that is not the article's
// however much it reads like it: comments, replies, related stories, cookie
// and newsletter notices ("comment-list", "disqus_thread", "related-posts").
bool NamesOtherProse(const html::Node* node);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_CLASS_WORDS_H_
