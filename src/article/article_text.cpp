#include "article/article_text.h"

#include <new>

#include "article/block_tree.h"
#include "article/boilerplate.h"
#include "article/date_lines.h"
#include "article/edges.h"
#include "article/furniture.h"
#include "article/give_up.h"
#include "article/introduced.h"
#include "article/scoring.h"
#include "article/teasers.h"
#include "article/text_measure.h"
#include "article/text_output.h"

namespace article {

namespace {

std::string Search(const html::Document& doc, GiveUpPoll& poll) {
  std::vector<std::uint32_t> fields;
  const std::vector<Entry> entries = BuildBlockTree(doc.body(), poll, fields);
  poll.Now();
  const BlockScores scores = ScoreBlocks(entries);
  poll.Now();
  const std::uint32_t root = ChooseArticle(entries, scores);
  if (root == kNoEntry) return {};
  const ProseSpan prose = FindProse(entries, scores, root);
  const std::vector<bool> teasers = FindTeaserLists(entries, scores, root);
  // Sign-up and author boxes, introduced or not.
  const std::vector<bool> boxes = FindFurniture(entries, fields, root);
  const std::uint32_t core_end = CoreEnd(entries, scores, root);
  // What is left out unless the story introduces it.
  const auto furniture = [&](std::uint32_t i) {
    return AfterCore(entries, core_end, i) ||
           IsLinkGroup(entries[i], scores.marks[i], scores.prose[i]) || teasers[i - root];
  };
  const std::vector<bool> introduced = FindIntroduced(entries, root, furniture);
  poll.Now();
  DataTables tables(entries);
  return Lines(entries, {root}, [&](std::uint32_t i) {
    return (furniture(i) && !introduced[i - root]) || scores.region[i] || boxes[i - root] ||
           OutsideProse(entries, prose, i, tables) || IsDateLine(entries, i);
  });
}

}  // namespace

bool MayHoldArticle(std::string_view page) { return HasSentenceMark(page); }

std::string ArticleText(const html::Document& doc) {
  const std::function<bool()> never;
  GiveUpPoll poll(never);
  return Search(doc, poll);
}

ArticleSearch SeekArticle(const html::Document& doc, const std::function<bool()>& give_up) {
  GiveUpPoll poll(give_up);
  try {
    return ArticleSearch{Search(doc, poll), false};
  } catch (const GaveUp&) {
    return ArticleSearch{{}, true};
  } catch (const std::bad_alloc&) {
    // What the search built is freed by now; the caller's fallback needs
    // less than it did.
    return ArticleSearch{{}, true};
  }
}

}  // namespace article
