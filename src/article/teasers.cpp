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

// A run of cards: at least kMinCards element children, all of one tag and
// one class, each a container of two lines or more (a title and an
// excerpt, a quote and a name) and short. A story's own sections are
// paragraphs, or longer, or not alike.
constexpr std::uint32_t kMinCards = 3;
// How far into a card its second line is looked for.
constexpr std::uint32_t kCardLookAhead = 64;

bool IsCardBox(const Entry& e) {
  if (!IsBlock(e.node) || IsHeading(e.node) || e.node->Is(html::Tag::kP)) return false;
  return e.link_chars > 0 && e.chars < kMaxTeaserChars;
}

bool HasTwoLines(const std::vector<Entry>& entries, std::uint32_t at) {
  const std::uint32_t end = std::min(entries[at].end, at + 1 + kCardLookAhead);
  std::uint32_t lines = 0;
  for (std::uint32_t i = at + 1; i < end; ++i) {
    if (IsBlock(entries[i].node) && entries[i].chars > 0 && ++lines == 2) return true;
  }
  return false;
}

std::string_view ClassOf(const html::Node* node) {
  const std::string_view* value = node->attribute("class");
  return value == nullptr ? std::string_view() : *value;
}

bool IsCardRun(const std::vector<Entry>& entries, std::uint32_t at) {
  const Entry& box = entries[at];
  std::uint32_t cards = 0;
  const html::Node* first = nullptr;
  for (std::uint32_t c = at + 1; c < box.end; c = entries[c].end) {
    const Entry& e = entries[c];
    if (e.chars == 0) continue;
    if (!IsCardBox(e)) return false;
    if (first == nullptr) {
      first = e.node;
    } else if (e.node->tag() != first->tag() || ClassOf(e.node) != ClassOf(first)) {
      return false;
    }
    if (!HasTwoLines(entries, c)) return false;
    ++cards;
  }
  return cards >= kMinCards;
}

}  // namespace

std::vector<bool> FindTeaserLists(const std::vector<Entry>& entries, const BlockScores& scores,
                                  std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  const std::uint32_t n = end - root;
  std::vector<std::uint32_t> headings(n, 0);
  std::vector<std::uint32_t> linked(n, 0);
  std::vector<bool> teasers(n, false);
  // Children come after their parents: backwards, whole subtrees are known.
  for (std::uint32_t i = end; i-- > root;) {
    const Entry& e = entries[i];
    const std::uint32_t at = i - root;
    if (IsHeading(e.node) && e.chars > 0) {
      ++headings[at];
      if (MostlyLinks(e)) ++linked[at];
    }
    if (i != root) {
      teasers[at] = IsBlock(e.node) && linked[at] >= 2 && linked[at] * 2 >= headings[at] &&
                    e.chars < kMaxTeaserChars * linked[at] &&
                    scores.prose[i] * 4 < scores.prose[root];
      headings[e.parent - root] += headings[at];
      linked[e.parent - root] += linked[at];
    }
  }
  for (std::uint32_t i = root + 1; i < end; ++i) {
    if (!teasers[i - root] && scores.prose[i] * 2 < scores.prose[root] && IsCardRun(entries, i)) {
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
