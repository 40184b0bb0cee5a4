#include "article/scoring.h"

#include <algorithm>

#include "article/class_words.h"
#include "html/tag.h"

namespace article {

namespace {

// Blocks that hold paragraphs rather than being one: their own text (say,
// lines parted by br) scores for themselves.
bool IsContainer(const html::Node* node) {
  return node->is(html::Tag::kDiv) || node->is(html::Tag::kSection) ||
         node->is(html::Tag::kArticle) || node->is(html::Tag::kMain) || node->is(html::Tag::kTd) ||
         node->is(html::Tag::kBody) || node->is(html::Tag::kCenter) || node->is(html::Tag::kForm);
}

double KindWeight(const html::Node* node) {
  if (MarkedAsArticle(node)) return 20;
  switch (node->tag()) {
    case html::Tag::kDiv:
      return 5;
    case html::Tag::kPre:
    case html::Tag::kTd:
    case html::Tag::kBlockquote:
      return 3;
    case html::Tag::kOl:
    case html::Tag::kUl:
    case html::Tag::kDl:
    case html::Tag::kDd:
    case html::Tag::kDt:
    case html::Tag::kLi:
    case html::Tag::kForm:
    case html::Tag::kAddress:
      return -3;
    case html::Tag::kNav:
    case html::Tag::kAside:
    case html::Tag::kFooter:
      return -25;
    default:
      return 0;
  }
}

double ParagraphScore(const Entry& e) {
  return 1.0 + e.own_punctuation + std::min(e.own_chars / 100, 3u);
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

std::vector<std::uint32_t> ChooseArticle(const std::vector<Entry>& entries) {
  std::vector<double> score(entries.size(), 0.0);
  std::vector<bool> credited(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.own_chars < kMinParagraphChars || LinkDensity(e) > 0.5) continue;
    const double points = ParagraphScore(e);
    std::uint32_t at = IsContainer(e.node) ? static_cast<std::uint32_t>(i) : e.parent;
    for (int level = 1; level <= 3 && at != kNoEntry; ++level, at = entries[at].parent) {
      score[at] += points / level;
      credited[at] = true;
    }
  }
  std::uint32_t best = kNoEntry;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!credited[i]) continue;
    const Entry& e = entries[i];
    const int words = ClassWeight(e.node);
    score[i] = (score[i] + KindWeight(e.node) +
                (words > 0   ? 25
                 : words < 0 ? -25
                             : 0)) *
               (1.0 - LinkDensity(e));
    if (best == kNoEntry || score[i] > score[best]) best = static_cast<std::uint32_t>(i);
  }
  if (best == kNoEntry || score[best] <= 0) return {};
  const std::uint32_t parent = entries[best].parent;
  if (parent == kNoEntry) return {best};
  // The siblings that belong with it. A block that its markup or its name
  // marks as the article is taken as the author bounded it.
  std::vector<std::uint32_t> chosen;
  const bool bounded = MarkedAsArticle(entries[best].node) || ClassWeight(entries[best].node) > 0;
  const double near = bounded ? score[best] + 1 : std::max(10.0, score[best] * 0.2);
  for (std::uint32_t s = parent + 1; s < entries[parent].end; s = entries[s].end) {
    const Entry& e = entries[s];
    bool take = s == best || (credited[s] && score[s] >= near);
    if (!take && e.node->is(html::Tag::kP)) {
      const double links = LinkDensity(e);
      take = (e.own_chars > 80 && links < 0.25) ||
             (e.own_chars > 0 && links == 0 && e.own_punctuation > 0);
    }
    if (take) chosen.push_back(s);
  }
  return chosen;
}

}  // namespace article
