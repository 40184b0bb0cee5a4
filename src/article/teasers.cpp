#include "article/teasers.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "html/tag.h"

namespace article {

namespace {

// A teaser is a title and an excerpt of a few lines: a linked heading over
// longer text heads a section of the article (a product in a round-up).
constexpr std::uint32_t kMaxTeaserChars = 400;

// A short `article` that links elsewhere, with no heading of its own that
// is not a link: a card of another story, not a section of this one.
bool IsCard(const std::vector<Entry>& entries, std::uint32_t at) {
  const Entry& card = entries[at];
  if (!card.node->Is(html::Tag::kArticle) || card.link_chars == 0) return false;
  if (card.chars >= kMaxTeaserChars) return false;
  for (std::uint32_t i = at + 1; i < card.end; ++i) {
    if (IsHeading(entries[i].node) && !MostlyLinks(entries[i])) return false;
  }
  return true;
}

// The headings with text in each block of `root`'s subtree, and those of
// them that are mostly links, for walks that go backwards and sum whole
// subtrees into their parents.
struct HeadingCounts {
  explicit HeadingCounts(std::uint32_t n) : all(n, 0), linked(n, 0) {}
  // Counts `e`, at `at` in the subtree, when it is a heading.
  void Count(const Entry& e, std::uint32_t at) {
    if (!IsHeading(e.node) || e.chars == 0) return;
    ++all[at];
    if (MostlyLinks(e)) ++linked[at];
  }
  void AddTo(std::uint32_t parent_at, std::uint32_t at) {
    all[parent_at] += all[at];
    linked[parent_at] += linked[at];
  }
  std::vector<std::uint32_t> all;
  std::vector<std::uint32_t> linked;
};

// A run of cards: at least kMinCards element children, all of one tag and
// one class, each a container of two lines or more (a title and an
// excerpt, a quote and a name) and short. A story's own sections are
// paragraphs, or longer, or not alike.
constexpr std::uint32_t kMinCards = 3;
// How far into a card its second line is looked for.
constexpr std::uint32_t kCardLookAhead = 64;

// When the article is chosen, text in listings weighs as boilerplate
// (scoring.cpp) does. Nothing is left out for being in a listing, so the
// shape may be looser than a teaser's: items up to kMaxListedChars, with a
// link or without (testimonials, events), alike by the first class word
// (the rest often names each item: "post-4185").
constexpr double kListingWeight = -0.2;
constexpr std::uint32_t kMaxListedChars = 600;
// Listings holding more than this share of the prose are the content.
constexpr double kMostListedShare = 2.0 / 3;
// The block taken instead holds this much of the prose outside listings.
constexpr double kKeptProseShare = 0.9;

// What makes a box a card of a run.
struct CardShape {
  bool needs_link;
  std::uint32_t max_chars;
  bool first_class_word;  // boxes alike by their first class word, not the whole class
};

bool IsCardBox(const Entry& e, const CardShape& shape) {
  if (!IsBlock(e.node) || IsHeading(e.node) || e.node->Is(html::Tag::kP)) return false;
  return (e.link_chars > 0 || !shape.needs_link) && e.chars < shape.max_chars;
}

bool HasTwoLines(const std::vector<Entry>& entries, std::uint32_t at) {
  const std::uint32_t end = std::min(entries[at].end, at + 1 + kCardLookAhead);
  std::uint32_t lines = 0;
  for (std::uint32_t i = at + 1; i < end; ++i) {
    if (IsBlock(entries[i].node) && entries[i].chars > 0 && ++lines == 2) return true;
  }
  return false;
}

std::string_view ClassOf(const html::Node* node, bool first_word) {
  const std::string_view* value = node->attribute("class");
  if (value == nullptr) return std::string_view();
  if (!first_word) return *value;
  const size_t start = value->find_first_not_of(" \t\n\f\r");
  if (start == std::string_view::npos) return std::string_view();
  const size_t end = value->find_first_of(" \t\n\f\r", start);
  return value->substr(start, end == std::string_view::npos ? end : end - start);
}

constexpr CardShape kTeaserCard{true, kMaxTeaserChars, false};
constexpr CardShape kListedCard{false, kMaxListedChars, true};

bool IsCardRun(const std::vector<Entry>& entries, std::uint32_t at, const CardShape& shape) {
  const Entry& box = entries[at];
  std::uint32_t cards = 0;
  const html::Node* first = nullptr;
  for (std::uint32_t c = at + 1; c < box.end; c = entries[c].end) {
    const Entry& e = entries[c];
    if (e.chars == 0) continue;
    if (!IsCardBox(e, shape)) return false;
    if (first == nullptr) {
      first = e.node;
    } else if (e.node->tag() != first->tag() ||
               ClassOf(e.node, shape.first_class_word) != ClassOf(first, shape.first_class_word)) {
      return false;
    }
    if (!HasTwoLines(entries, c)) return false;
    ++cards;
  }
  return cards >= kMinCards;
}

// Whether the block holds a listing of items by its shape alone: linked
// headings as a teaser list has them, or a run of cards.
bool IsListing(const std::vector<Entry>& entries, std::uint32_t at, std::uint32_t headings,
               std::uint32_t linked) {
  const Entry& e = entries[at];
  if (!IsBlock(e.node)) return false;
  if (linked >= 2 && linked * 2 >= headings && e.chars < kMaxListedChars * linked) return true;
  return IsCardRun(entries, at, kListedCard);
}

}  // namespace

std::uint32_t NarrowPastListings(const std::vector<Entry>& entries, const BlockScores& scores,
                                 std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  const std::uint32_t n = end - root;
  HeadingCounts headings(n);
  // What the score of each block would be with its listings weighed as
  // boilerplate: the change, summed up the tree.
  std::vector<float> change(n, 0.0f);
  // And the prose inside them.
  std::vector<std::uint32_t> listed(n, 0);
  bool any = false;
  for (std::uint32_t i = end; i-- > root;) {
    const Entry& e = entries[i];
    const std::uint32_t at = i - root;
    headings.Count(e, at);
    if (i == root) break;
    // Only prose makes a listing outscore the article.
    if (scores.prose[i] > 0 && IsListing(entries, i, headings.all[at], headings.linked[at])) {
      change[at] = static_cast<float>(kListingWeight * e.chars - scores.score[i]);
      listed[at] = scores.prose[i];
      any = true;
    }
    headings.AddTo(e.parent - root, at);
    change[e.parent - root] += change[at];
    listed[e.parent - root] += listed[at];
  }
  // Where listings hold most of the prose, they are the page's content (a
  // list of events, of products), not beside it.
  if (!any || listed[0] > kMostListedShare * scores.prose[root]) return root;
  std::uint32_t best = root;
  double best_score = scores.score[root] + change[0];
  const double unlisted = scores.prose[root] - listed[0];
  for (std::uint32_t i = root + 1; i < end; ++i) {
    const double s = scores.score[i] + change[i - root];
    if (s >= best_score && scores.prose[i] - listed[i - root] >= kKeptProseShare * unlisted) {
      best = i;
      best_score = s;
    }
  }
  return best;
}

std::vector<bool> FindTeaserLists(const std::vector<Entry>& entries, const BlockScores& scores,
                                  std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  const std::uint32_t n = end - root;
  HeadingCounts headings(n);
  std::vector<bool> teasers(n, false);
  // Children come after their parents: backwards, whole subtrees are known.
  for (std::uint32_t i = end; i-- > root;) {
    const Entry& e = entries[i];
    const std::uint32_t at = i - root;
    headings.Count(e, at);
    if (i != root) {
      const std::uint32_t linked = headings.linked[at];
      teasers[at] = IsBlock(e.node) && linked >= 2 && linked * 2 >= headings.all[at] &&
                    e.chars < kMaxTeaserChars * linked && scores.prose[i] * 4 < scores.prose[root];
      headings.AddTo(e.parent - root, at);
    }
  }
  for (std::uint32_t i = root + 1; i < end; ++i) {
    if (!teasers[i - root] && scores.prose[i] * 2 < scores.prose[root] &&
        IsCardRun(entries, i, kTeaserCard)) {
      teasers[i - root] = true;
    }
  }
  // Short articles beside the article: the cards of other stories. Each is
  // looked into once, so the walk stays linear.
  std::vector<std::uint32_t> cards;
  std::uint32_t card_prose = 0;
  for (std::uint32_t i = root + 1; i < end; ++i) {
    const Entry& e = entries[i];
    if (!e.node->Is(html::Tag::kArticle) || e.chars >= kMaxTeaserChars) continue;
    if (IsCard(entries, i)) {
      cards.push_back(i);
      card_prose += scores.prose[i];
    }
    i = e.end - 1;
  }
  if (cards.size() >= 2 && card_prose * 2 < scores.prose[root]) {
    for (const std::uint32_t i : cards) teasers[i - root] = true;
  }
  return teasers;
}

}  // namespace article
