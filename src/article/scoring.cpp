#include "article/scoring.h"

#include "article/boilerplate.h"
#include "article/class_words.h"
#include "html/tag.h"

namespace article {

namespace {

// The least prose, in characters, that makes a page an article.
constexpr double kMinArticleScore = 50;

// Where the best block holds under kProseHolderShare of the prose of the
// deepest block that holds kPageProseShare of the page's, marked or not,
// that block is the article: its score was pulled down by link lists inside
// it (a table layout's column of the story and its related links), which
// the output leaves out anyway, and what won is a smaller block beside it (a
// notice, a disclaimer).
constexpr double kPageProseShare = 2.0 / 3;
constexpr double kProseHolderShare = 0.5;

// A block the markup marks as the article is taken instead of the best one
// around it when it holds this much of its score.
constexpr double kMarkedShare = 0.6;

// The marked block that holds this much of the page's prose is the article
// when the best block holds under kMarkedShare of the marked one's.
constexpr double kMarkedProseShare = 0.75;

// What a block's own text says for (+) or against (-) the article, per
// character. Text in a boilerplate region weighs little: it is never
// printed, wherever the article is found, but a block around much of it is
// seldom the article. Short text without a sentence mark (a label, a date)
// weighs less still; link text counts fully against.
constexpr double kBoilerplateWeight = -0.2;
constexpr double kShortTextWeight = -0.1;
constexpr double kLinkWeight = -1;
// Link text inside prose counts against it twice over: once as text that
// is not the article's, once for the prose it stands in place of.
constexpr double kLinkInProseWeight = -2;

// A block the markup marks or names as the article gains this factor, to
// win near ties.
constexpr double kMarkedGain = 1.1;

double OwnTextWeight(const Entry& e, bool boilerplate) {
  if (e.own_chars == 0) return 0;
  const double chars = e.own_chars;
  if (boilerplate) return kBoilerplateWeight * chars;
  if (OwnTextMostlyLinks(e)) return kLinkWeight * chars;
  if (IsProse(e)) return chars + kLinkInProseWeight * e.own_link_chars;
  return kShortTextWeight * chars;
}

// Elements that stand for the page's main content wherever they are: a
// wrapper around one of them is not boilerplate, whatever its name.
bool MarksMainContent(const html::Node* node, bool marked) {
  if (node->Is(html::Tag::kMain) || node->Is(html::Tag::kH1)) return true;
  return marked && !node->Is(html::Tag::kArticle);
}

// ARIA roles of what a page puts around its text: landmarks for its banner,
// footer and sidebars, and widgets that open over it. Not "navigation": a
// long page's table of contents has it, and its title may count as text.
constexpr std::string_view kOtherRoles[] = {
    "banner",      "contentinfo", "complementary", "search",  "dialog",
    "alertdialog", "tooltip",     "menu",          "menubar",
};

// Microdata properties of what stands beside an article's text: who wrote
// or published it, readers' comments, a picture's caption, its dates.
constexpr std::string_view kOtherProperties[] = {
    "author", "publisher", "comment", "caption", "datePublished", "dateModified",
};

}  // namespace

bool MarkedAsArticle(const html::Node* node) {
  return node->IsElement() && (MarksOf(node, nullptr) & kMarked) != 0;
}

std::uint8_t MarksOf(const html::Node* element, ClassWeights* weights) {
  bool marked = element->Is(html::Tag::kArticle) || element->Is(html::Tag::kMain);
  int words = 0;
  bool other_role = false;
  // One pass over the attributes for all they say.
  for (const html::Attr& a : element->attributes()) {
    if (a.ns != html::AttrNamespace::kNone) continue;
    if (a.name == "class") {
      if (weights != nullptr) words += weights->OfClass(a.value);
    } else if (a.name == "id") {
      if (weights != nullptr) words += NameWeight(a.value);
    } else if (a.name == "itemprop") {
      marked = marked || a.value.find("articleBody") != std::string_view::npos;
      other_role = other_role || HasAnyWord(a.value, kOtherProperties);
    } else if (a.name == "role") {
      marked = marked || a.value == "main";
      other_role = other_role || HasAnyWord(a.value, kOtherRoles);
    }
  }
  return (marked ? kMarked : 0) | (words > 0 ? kNamedArticle : 0) | (words < 0 ? kNamedOther : 0) |
         (other_role ? kOtherRole : 0);
}

BlockScores ScoreBlocks(const std::vector<Entry>& entries) {
  const size_t n = entries.size();
  BlockScores s{std::vector<std::uint8_t>(n, 0), std::vector<float>(n, 0.0f),
                std::vector<std::uint32_t>(n, 0), std::vector<bool>(n, false),
                std::vector<bool>(n, false)};
  // Children come after their parents: backwards, whole subtrees are known.
  std::vector<bool> holds_main(n, false);
  ClassWeights weights;
  for (size_t i = n; i-- > 0;) {
    // An element without text changes nothing, whatever its markup says.
    if (entries[i].chars == 0) continue;
    const html::Node* node = entries[i].node;
    s.marks[i] = MarksOf(node, &weights);
    const bool marked = (s.marks[i] & kMarked) != 0;
    if (MarksMainContent(node, marked)) holds_main[i] = true;
    if (i > 0 && holds_main[i]) holds_main[entries[i].parent] = true;
  }
  // Inside code the class names are a highlighter's ("hljs-comment",
  // "token comment"): they name parts of the code, not of the page.
  std::vector<bool> in_code(n, false);
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    const bool code_parent = e.parent != kNoEntry && in_code[e.parent];
    in_code[i] = code_parent || e.node->Is(html::Tag::kPre) || e.node->Is(html::Tag::kCode);
    s.region[i] = i > 0 && !code_parent && IsBoilerplateRegion(e, holds_main[i], s.marks[i]);
    s.boilerplate[i] = s.region[i] || (e.parent != kNoEntry && s.boilerplate[e.parent]);
    s.score[i] = static_cast<float>(OwnTextWeight(e, s.boilerplate[i]));
    if (!s.boilerplate[i] && s.score[i] > 0) s.prose[i] = e.own_chars;
  }
  for (size_t i = n; i-- > 1;) {
    s.score[entries[i].parent] += s.score[i];
    s.prose[entries[i].parent] += s.prose[i];
  }
  return s;
}

std::uint32_t ChooseArticle(const std::vector<Entry>& entries, const BlockScores& scores) {
  std::uint32_t best = kNoEntry;
  double best_score = kMinArticleScore;
  for (size_t i = 0; i < entries.size(); ++i) {
    double s = scores.score[i];
    if (s > 0 && (scores.marks[i] & (kMarked | kNamedArticle)) != 0) {
      s *= kMarkedGain;
    }
    // Among equals the deeper block wins: it holds the same text, less else.
    if (s >= best_score) {
      best = static_cast<std::uint32_t>(i);
      best_score = s;
    }
  }
  if (best == kNoEntry) return best;
  // The deepest marked block that holds most of the page's prose, when the
  // best block holds little of that.
  std::uint32_t holder = kNoEntry;
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    if ((scores.marks[i] & kMarked) != 0 &&
        scores.prose[i] >= kMarkedProseShare * scores.prose[0]) {
      holder = i;
    }
  }
  if (holder != kNoEntry && scores.prose[best] < kMarkedShare * scores.prose[holder]) {
    return holder;
  }
  std::uint32_t prose_holder = kNoEntry;
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    if (scores.prose[i] >= kPageProseShare * scores.prose[0]) prose_holder = i;
  }
  if (prose_holder != kNoEntry &&
      scores.prose[best] < kProseHolderShare * scores.prose[prose_holder]) {
    return prose_holder;
  }
  // The deepest marked block inside it that keeps most of its score.
  std::uint32_t marked = kNoEntry;
  for (std::uint32_t i = best; i < entries[best].end; ++i) {
    if ((scores.marks[i] & kMarked) != 0 && scores.score[i] >= kMarkedShare * scores.score[best]) {
      marked = i;
    }
  }
  return marked != kNoEntry ? marked : best;
}

}  // namespace article
