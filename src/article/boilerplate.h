// The blocks inside an article that are not its text: navigation, asides,
// forms, blocks named for boilerplate (class_words.h), and lists, tables and
// containers that are mostly links and hold few sentences (share bars, tag
// lists, "related stories").
#ifndef NEWSBRIEF_ARTICLE_BOILERPLATE_H_
#define NEWSBRIEF_ARTICLE_BOILERPLATE_H_

#include "article/block_tree.h"

namespace article {

// Whether the subtree of `e`, an element inside the article, is left out.
bool IsBoilerplate(const Entry& e);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_BOILERPLATE_H_
