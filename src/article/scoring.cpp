#include "article/scoring.h"

#include <algorithm>

#include "article/boilerplate.h"
#include "article/class_words.h"
#include "html/tag.h"

namespace article {

namespace {

// The least prose, in characters, that makes a page an article.
constexpr double kMinArticleScore = 50;

// A block the markup marks as the article is taken instead of the best one
// around it when it holds this much of its score.
constexpr double kMarkedShare = 0.6;

// What a block's own text says for (+) or against (-) the article.
double OwnTextWeight(const Entry& e, bool boilerplate) {
  if (e.own_chars == 0) return 0;
  const double chars = e.own_chars;
  const double links = e.own_link_chars;
  if (boilerplate || links * 2 > chars) return -chars;
  if (e.own_chars >= kMinParagraphChars && e.own_punctuation > 0) return chars - 2 * links;
  return -0.25 * chars;
}

}  // namespace

bool MarkedAsArticle(const html::Node* node) {
  if (!node->isElement()) return false;
  if (node->is(html::Tag::kArticle) || node->is(html::Tag::kMain)) return true;
  if (node->attributes().empty()) return false;
  if (const std::string_view* prop = node->attribute("itemprop")) {
    if (prop->find("articleBody") != std::string_view::npos) return true;
  }
  if (const std::string_view* role = node->attribute("role")) {
    if (*role == "main") return true;
  }
  return false;
}

std::uint32_t ChooseArticle(const std::vector<Entry>& entries) {
  const size_t n = entries.size();
  std::vector<double> score(n, 0.0);
  std::vector<bool> boilerplate(n, false);
  // Parents come first: one forward pass marks whole boilerplate subtrees.
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    const bool inherited = e.parent != kNoEntry && boilerplate[e.parent];
    boilerplate[i] = inherited || (i > 0 && IsBoilerplateRegion(e));
    score[i] = OwnTextWeight(e, boilerplate[i]);
  }
  // Children come after: a backward pass sums whole subtrees.
  for (size_t i = n; i-- > 1;) score[entries[i].parent] += score[i];
  std::uint32_t best = kNoEntry;
  double best_score = kMinArticleScore;
  for (size_t i = 0; i < n; ++i) {
    if (!entries[i].node->isElement()) continue;
    double s = score[i];
    if (s > 0 && (MarkedAsArticle(entries[i].node) || ClassWeight(entries[i].node) > 0)) {
      s *= 1.1;
    }
    // Among equals the deeper block wins: it holds the same text, less else.
    if (s >= best_score) {
      best = static_cast<std::uint32_t>(i);
      best_score = s;
    }
  }
  if (best == kNoEntry) return best;
  // The deepest marked block inside it that keeps most of its score.
  std::uint32_t marked = kNoEntry;
  for (std::uint32_t i = best; i < entries[best].end; ++i) {
    if (MarkedAsArticle(entries[i].node) && score[i] >= kMarkedShare * score[best]) marked = i;
  }
  return marked != kNoEntry ? marked : best;
}

}  // namespace article
