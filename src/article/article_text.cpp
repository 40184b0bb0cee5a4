#include "article/article_text.h"

#include <new>
#include <utility>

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

// An article shorter than `min_bytes` (a short notice, a form's blurb, a
// list the edges left out) is first given whole, then widened to the
// blocks around it, nearest first, until one reaches `min_bytes`; only
// boilerplate regions and link groups are left out of them. Neither the
// body nor a block that is mostly links (the page's frame) is taken: then
// the caller's fallback holds.
// An ancestor is written only when it holds a quarter more text than the
// last one written, and no more than kMaxWidenings of them, so that the
// walks stay linear in the tree however deep the article sits and whatever
// the leave-outs take from each.
constexpr double kWidenGrowth = 1.25;
constexpr int kMaxWidenings = 4;

std::string Widen(const std::vector<Entry>& entries, const BlockScores& scores, std::uint32_t root,
                  size_t min_bytes, std::string short_text, GiveUpPoll& poll) {
  const auto leave_out = [&](std::uint32_t i) {
    return scores.region[i] || IsLinkGroup(entries[i], scores.marks[i], scores.prose[i]);
  };
  double written = 0;
  int widenings = 0;
  for (std::uint32_t at = root; at != 0 && at != kNoEntry; at = entries[at].parent) {
    // A block mostly of links is the page's frame, not the article's.
    if (MostlyLinks(entries[at])) break;
    if (at != root && entries[at].chars < kWidenGrowth * written) continue;
    if (widenings++ == kMaxWidenings) break;
    poll.Now();
    written = entries[at].chars;
    std::string text = Lines(entries, {at}, leave_out);
    if (text.size() >= min_bytes) return text;
  }
  return short_text;
}

std::string Search(const html::Document& doc, size_t min_bytes, GiveUpPoll& poll) {
  std::vector<std::uint32_t> fields;
  const std::vector<Entry> entries = BuildBlockTree(doc.body(), poll, fields);
  poll.Now();
  const BlockScores scores = ScoreBlocks(entries);
  poll.Now();
  const std::uint32_t chosen = ChooseArticle(entries, scores);
  if (chosen == kNoEntry) return {};
  const std::uint32_t root = NarrowPastListings(entries, scores, chosen);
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
  std::string text = Lines(entries, {root}, [&](std::uint32_t i) {
    return (furniture(i) && !introduced[i - root]) || scores.region[i] || boxes[i - root] ||
           OutsideProse(entries, prose, i, tables) || IsDateLine(entries, i);
  });
  if (text.size() >= min_bytes) return text;
  return Widen(entries, scores, root, min_bytes, std::move(text), poll);
}

}  // namespace

bool MayHoldArticle(std::string_view page) { return HasSentenceMark(page); }

std::string ArticleText(const html::Document& doc, size_t min_bytes) {
  const std::function<bool()> never;
  GiveUpPoll poll(never);
  return Search(doc, min_bytes, poll);
}

ArticleSearch SeekArticle(const html::Document& doc, const std::function<bool()>& give_up,
                          size_t min_bytes) {
  GiveUpPoll poll(give_up);
  try {
    return ArticleSearch{Search(doc, min_bytes, poll), false};
  } catch (const GaveUp&) {
    return ArticleSearch{{}, true};
  } catch (const std::bad_alloc&) {
    // What the search built is freed by now; the caller's fallback needs
    // less than it did.
    return ArticleSearch{{}, true};
  }
}

}  // namespace article
