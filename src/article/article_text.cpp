/*
 * Turns a parsed page into text in stages: entries, scores, the chosen root, then one test that
 * tells Lines which entries to leave out.
 */
#include "article/article_text.h"

#include "article/block_tree.h"
#include "article/boilerplate.h"
#include "article/edges.h"
#include "article/scoring.h"
#include "article/teasers.h"
#include "article/text_output.h"

namespace article {

std::string ArticleText(const html::Document& doc) {
  const std::vector<Entry> entries = BuildBlockTree(doc.body());
  const BlockScores scores = ScoreBlocks(entries);
  const std::uint32_t root = ChooseArticle(entries, scores);
  if (root == kNoEntry) return {};
  const ProseSpan prose = FindProse(entries, scores, root);
  // These flags count from `root`, so entry i has its flag at i - root; the scores count from
  // entry 0.
  const std::vector<bool> teasers = FindTeaserLists(entries, scores, root);
  return Lines(entries, {root}, [&](std::uint32_t i) {
    return scores.region[i] || IsLinkGroup(entries[i], scores.marks[i]) ||
           OutsideProse(entries, prose, i) || teasers[i - root];
  });
}

}  // namespace article
