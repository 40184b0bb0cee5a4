#include "article/boilerplate.h"

#include "article/class_words.h"
#include "article/hidden.h"
#include "article/scoring.h"
#include "html/tag.h"

namespace article {

namespace {

// Blocks that may be a group of links as well as text.
bool MayBeLinkGroup(const html::Node* node) {
  switch (node->tag()) {
    case html::Tag::kDiv:
    case html::Tag::kSection:
    case html::Tag::kUl:
    case html::Tag::kOl:
    case html::Tag::kDl:
    case html::Tag::kTable:
    case html::Tag::kHeader:
    case html::Tag::kP:
    case html::Tag::kLi:
      return node->ns() == html::Namespace::kHtml;
    default:
      return false;
  }
}

bool NeverArticle(const html::Node* node) {
  if (node->ns() != html::Namespace::kHtml) return false;
  switch (node->tag()) {
    case html::Tag::kNav:
    case html::Tag::kAside:
    case html::Tag::kFooter:
    case html::Tag::kMenu:
    case html::Tag::kSearch:
    case html::Tag::kFigcaption:
      return true;
    default:
      return false;
  }
}

// How many nodes IntroducedByColon looks back through before it gives up:
// the text before a list is seldom far behind it in the tree.
constexpr int kIntroLookBack = 64;
constexpr size_t kMinIntroBytes = 12;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the text just before `node` ends in a colon, ASCII or full-width
// ("Many patches were sent for review:"): that sentence introduces what
// follows as the article's own. A label ("Tags:", "Share this:") is shorter
// than kMinIntroBytes and introduces nothing of the story. The walk goes
// back in document order (to the previous sibling's last descendant, or to
// the parent), not into what IsUnseen() leaves out, and counts every node
// it passes, going down as well as back.
bool IntroducedByColon(const html::Node* node) {
  const html::Node* n = node;
  bool down = false;  // whether `n`'s last child comes before it
  for (int steps = 0; steps < kIntroLookBack; ++steps) {
    if (down) {
      n = n->LastChild();
    } else if (n->PreviousSibling() != nullptr) {
      n = n->PreviousSibling();
    } else {
      n = n->parent();
      if (n == nullptr) return false;
      continue;  // the parent's text is all after its start
    }
    down = n->IsElement() && n->LastChild() != nullptr && !IsUnseen(n);
    if (n->kind() != html::NodeKind::kText) continue;
    std::string_view text = n->data();
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) continue;
    if (text.size() < kMinIntroBytes) return false;
    return text.ends_with(':') || text.ends_with("\xEF\xBC\x9A");  // or "："
  }
  return false;
}

}  // namespace

bool IsBoilerplateRegion(const Entry& e, bool holds_main, std::uint8_t marks) {
  const html::Node* node = e.node;
  if (!node->IsElement()) return false;
  if ((marks & kMarked) != 0 || holds_main) return false;
  if (NeverArticle(node)) return true;
  const bool named = node->Is(html::Tag::kForm) || (marks & kNamedOther) != 0;
  return named && (!ReadsAsProse(e) || NamesOtherProse(node));
}

bool IsLinkGroup(const Entry& e, std::uint8_t marks, std::uint32_t prose) {
  return MayBeLinkGroup(e.node) && (marks & kMarked) == 0 && e.punctuation < kProseMarks &&
         e.chars > 0 && prose == 0 && MostlyLinks(e);
}

std::vector<bool> FindLinkGroups(const std::vector<Entry>& entries, const BlockScores& scores,
                                 std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  std::vector<bool> groups(end - root, false);
  // Whether the entry or a block around it was introduced: the items of
  // an introduced list are the list's, whatever comes just before each.
  std::vector<bool> introduced(end - root, false);
  for (std::uint32_t i = root + 1; i < end; ++i) {
    const std::uint32_t up = entries[i].parent;
    if (up != root && introduced[up - root]) {
      introduced[i - root] = true;
      continue;
    }
    if (!IsLinkGroup(entries[i], scores.marks[i], scores.prose[i])) continue;
    if (IntroducedByColon(entries[i].node)) {
      introduced[i - root] = true;
      continue;
    }
    groups[i - root] = true;
    i = entries[i].end - 1;  // what is inside is left out with it
  }
  return groups;
}

}  // namespace article
