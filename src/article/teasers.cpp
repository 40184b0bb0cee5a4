#include "article/teasers.h"

#include "html/tag.h"

namespace article {

namespace {

// A teaser is a title and an excerpt of a few lines: a linked heading over
// longer text heads a section of the article (a product in a round-up).
constexpr std::uint32_t kMaxTeaserChars = 400;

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
      if (LinkDensity(e) > 0.5) ++linked[at];
    }
    if (i != root) {
      teasers[at] = IsBlock(e.node) && linked[at] >= 2 && linked[at] * 2 >= headings[at] &&
                    e.chars < kMaxTeaserChars * linked[at] &&
                    scores.prose[i] * 4 < scores.prose[root];
      headings[e.parent - root] += headings[at];
      linked[e.parent - root] += linked[at];
    }
  }
  return teasers;
}

}  // namespace article
