#include "article/introduced.h"

#include "article/data_table.h"
#include "article/hidden.h"

namespace article {

namespace {

// How many nodes IntroducedByColon looks back through before it gives up:
// the text before a list is seldom far behind it in the tree.
constexpr int kIntroLookBack = 64;
// Text shorter than this before a list is a label ("Tags:", "Share this:"),
// not a sentence of the story.
constexpr size_t kMinIntroBytes = 16;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// `text` without the white space at its ends: ASCII, no-break (U+00A0)
// and ideographic (U+3000) spaces.
std::string_view TrimSpace(std::string_view text) {
  for (;;) {
    if (!text.empty() && IsSpace(text.back())) {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else if (text.ends_with("\xE3\x80\x80")) {
      text.remove_suffix(3);
    } else if (!text.empty() && IsSpace(text.front())) {
      text.remove_prefix(1);
    } else if (text.starts_with("\xC2\xA0")) {
      text.remove_prefix(2);
    } else if (text.starts_with("\xE3\x80\x80")) {
      text.remove_prefix(3);
    } else {
      return text;
    }
  }
}

}  // namespace

// The walk goes back in document order (to the previous sibling's last
// descendant, or to the parent), not into what IsUnseen() leaves out, and
// counts every node it passes, going down as well as back.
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
    const std::string_view text = TrimSpace(n->data());
    if (text.empty()) continue;
    if (text.size() < kMinIntroBytes) return false;
    return text.ends_with(':') || text.ends_with("\xEF\xBC\x9A");  // or "："
  }
  return false;
}

std::vector<bool> FindIntroduced(const std::vector<Entry>& entries, std::uint32_t root,
                                 const std::function<bool(std::uint32_t)>& left_out) {
  const std::uint32_t end = entries[root].end;
  std::vector<bool> introduced(end - root, false);
  for (std::uint32_t i = root + 1; i < end; ++i) {
    const std::uint32_t up = entries[i].parent;
    if (up != root && introduced[up - root]) {
      // The items of an introduced list are the list's, whatever comes just
      // before each of them.
      introduced[i - root] = true;
    } else if (left_out(i)) {
      if (IntroducedByColon(entries[i].node) || IsDataTable(entries[i])) {
        introduced[i - root] = true;
      } else {
        i = entries[i].end - 1;  // left out whole: what is inside is never asked
      }
    }
  }
  return introduced;
}

}  // namespace article
