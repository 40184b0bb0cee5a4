#include "article/edges.h"

#include "html/tag.h"

namespace article {

namespace {

// At the article's edges a block with this much link text is taken for a
// share bar or a "Read more" line, not the article's own words.
constexpr double kEdgeLinkDensity = 0.3;

// Mostly links, or too short for a sentence; before the prose a heading is
// the article's own, after it one heads what follows the article.
bool IsWeak(const Entry& e, bool before) {
  if (before && IsHeading(e.node)) return false;
  return LinkDensity(e) > kEdgeLinkDensity || e.chars < kMinParagraphChars;
}

}  // namespace

ProseSpan FindProse(const std::vector<Entry>& entries, const BlockScores& scores,
                    std::uint32_t root) {
  ProseSpan span;
  for (std::uint32_t i = root; i < entries[root].end; ++i) {
    if (scores.boilerplate[i]) {
      i = entries[i].end - 1;
      continue;
    }
    if (!IsBlock(entries[i].node) || !IsProse(entries[i])) continue;
    if (span.first == kNoEntry) span.first = i;
    span.last = i;
  }
  return span;
}

std::uint32_t CoreEnd(const std::vector<Entry>& entries, const BlockScores& scores,
                      std::uint32_t root) {
  std::uint32_t core = root;
  for (std::uint32_t i = root; i < entries[root].end; ++i) {
    if (scores.prose[i] >= kCoreProseShare * scores.prose[root]) core = i;
  }
  return entries[core].end;
}

bool AfterCore(const std::vector<Entry>& entries, std::uint32_t core_end, std::uint32_t i) {
  return i >= core_end && !entries[i].node->Is(html::Tag::kP);
}

bool OutsideProse(const std::vector<Entry>& entries, const ProseSpan& span, std::uint32_t i,
                  DataTables& tables) {
  if (span.first == kNoEntry) return false;
  const Entry& e = entries[i];
  const bool before = e.end <= span.first;
  const bool after = i > span.last && i >= entries[span.last].end;
  if (!(before || after) || !IsBlock(e.node) || !IsWeak(e, before)) return false;
  return before || !tables.IsDataCell(i);
}

}  // namespace article
