#include "article/block_tree.h"

#include "article/furniture.h"
#include "article/hidden.h"
#include "article/text_measure.h"
#include "html/tag.h"
#include "html/tag_sets.h"

namespace article {

bool IsBlock(const html::Node* node) {
  // Elements not listed below, such as a span, are inline: their text counts for the block around
  // them. An SVG or MathML element never makes a block.
  if (!node->IsElement() || node->ns() != html::Namespace::kHtml) return false;
  switch (node->tag()) {
    case html::Tag::kAddress:
    case html::Tag::kArticle:
    case html::Tag::kAside:
    case html::Tag::kBlockquote:
    case html::Tag::kBody:
    case html::Tag::kCaption:
    case html::Tag::kCenter:
    case html::Tag::kDd:
    case html::Tag::kDetails:
    case html::Tag::kDir:
    case html::Tag::kDiv:
    case html::Tag::kDl:
    case html::Tag::kDt:
    case html::Tag::kFieldset:
    case html::Tag::kFigcaption:
    case html::Tag::kFigure:
    case html::Tag::kFooter:
    case html::Tag::kForm:
    case html::Tag::kH1:
    case html::Tag::kH2:
    case html::Tag::kH3:
    case html::Tag::kH4:
    case html::Tag::kH5:
    case html::Tag::kH6:
    case html::Tag::kHeader:
    case html::Tag::kHgroup:
    case html::Tag::kHr:
    case html::Tag::kHtml:
    case html::Tag::kLi:
    case html::Tag::kListing:
    case html::Tag::kMain:
    case html::Tag::kMenu:
    case html::Tag::kNav:
    case html::Tag::kOl:
    case html::Tag::kP:
    case html::Tag::kPlaintext:
    case html::Tag::kPre:
    case html::Tag::kSearch:
    case html::Tag::kSection:
    case html::Tag::kSummary:
    case html::Tag::kTable:
    case html::Tag::kTbody:
    case html::Tag::kTd:
    case html::Tag::kTfoot:
    case html::Tag::kTh:
    case html::Tag::kThead:
    case html::Tag::kTr:
    case html::Tag::kUl:
    case html::Tag::kXmp:
      return true;
    default:
      return false;
  }
}

namespace {

// An `a` with attributes. One with none (no href, no name, no class) is
// shown as plain text, and is what a stray `<a>` written for `</a>` makes:
// the parser carries it over all that follows, whole posts included.
bool IsLink(const html::Node* element) {
  return element->Is(html::Tag::kA) && !element->attributes().empty();
}

// Elements whose text is code or a value, never read as prose.
bool IsRawText(const html::Node* element) {
  switch (element->tag()) {
    case html::Tag::kScript:
    case html::Tag::kStyle:
    case html::Tag::kNoscript:
    case html::Tag::kTextarea:
    case html::Tag::kTitle:
      return true;
    default:
      return false;
  }
}

// The node after `node` in document order within `root`'s subtree, into its
// children or not: html::NextInTree and NextInTreeSkippingChildren, inline,
// for the step is much of the walk's work.
inline const html::Node* Next(const html::Node* node, const html::Node* root, bool enter_children) {
  if (enter_children && node->FirstChild() != nullptr) return node->FirstChild();
  while (node != root) {
    if (node->NextSibling() != nullptr) return node->NextSibling();
    node = node->parent();
    if (node == nullptr) return nullptr;
  }
  return nullptr;
}

}  // namespace

bool IsHeading(const html::Node* node) {
  return node->ns() == html::Namespace::kHtml && html::IsHeadingTag(node->tag());
}

std::vector<Entry> BuildBlockTree(const html::Node* root, GiveUpPoll& poll,
                                  std::vector<std::uint32_t>& fields) {
  std::vector<Entry> entries;
  if (root == nullptr || !root->IsElement()) return entries;
  // Counted first, the entries fit at once: no copies as they grow, and
  // never more room than the tree's elements need.
  size_t elements = 0;
  bool marks = false;
  for (const html::Node* n = root; n != nullptr; n = Next(n, root, true)) {
    poll.Step();
    if (n->IsElement()) {
      ++elements;
    } else if (!marks && n->kind() == html::NodeKind::kText && !IsRawText(n->parent())) {
      marks = HasSentenceMark(n->data());
    }
  }
  if (!marks) return entries;
  entries.reserve(elements);
  // The open entries from `root` down to the last one entered, and for each
  // its nearest block (itself, or the block it stands in).
  struct Open {
    const html::Node* element;
    std::uint32_t entry;
    std::uint32_t block;
    bool in_link;
  };
  std::vector<Open> open;
  const html::Node* node = root;
  while (node != nullptr) {
    poll.Step();
    while (!open.empty() && open.back().element != node->parent()) {
      entries[open.back().entry].end = static_cast<std::uint32_t>(entries.size());
      open.pop_back();
    }
    if (node->kind() == html::NodeKind::kText) {
      // Inside an entry: the walk enters no other node.
      const TextMeasure m = Measure(node->data());
      Entry& parent = entries[open.back().entry];
      parent.chars += m.chars;
      parent.punctuation += m.punctuation;
      Entry& block = entries[open.back().block];
      block.own_chars += m.chars;
      block.own_punctuation += m.punctuation;
      if (open.back().in_link) block.own_link_chars += m.chars;
      node = Next(node, root, false);
      continue;
    }
    if (node != root && IsUnseen(node)) {
      if (IsTypedField(node)) fields.push_back(open.back().entry);
      node = Next(node, root, false);
      continue;
    }
    const auto index = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t parent = open.empty() ? kNoEntry : open.back().entry;
    entries.push_back(Entry{node, parent, index + 1});
    const std::uint32_t block = IsBlock(node) || open.empty() ? index : open.back().block;
    const bool in_link = IsLink(node) || (!open.empty() && open.back().in_link);
    open.push_back(Open{node, index, block, in_link});
    node = Next(node, root, true);
  }
  for (const Open& o : open) entries[o.entry].end = static_cast<std::uint32_t>(entries.size());
  // Children come after their parents: summing backwards sums whole subtrees.
  for (size_t i = entries.size(); i-- > 1;) {
    Entry& e = entries[i];
    if (IsLink(e.node)) e.link_chars = e.chars;
    Entry& parent = entries[e.parent];
    parent.chars += e.chars;
    parent.link_chars += e.link_chars;
    parent.punctuation += e.punctuation;
  }
  if (!entries.empty() && IsLink(entries[0].node)) {
    entries[0].link_chars = entries[0].chars;
  }
  return entries;
}

}  // namespace article
