#include "article/visible_text.h"

#include "article/hidden.h"
#include "article/line_writer.h"
#include "html/tag.h"

namespace article {

namespace {

// Elements whose content is never shown as text (any namespace: an SVG
// `style` or `title` is no more text than an HTML one).
bool IsNeverShown(const html::Node* element) {
  switch (element->tag()) {
    case html::Tag::kScript:
    case html::Tag::kNoscript:
    case html::Tag::kStyle:
    case html::Tag::kTitle:
    case html::Tag::kTemplate:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string VisibleText(const html::Node* root) {
  LineWriter writer;
  if (root == nullptr) return writer.Take();
  EnteredElements open(writer);
  const html::Node* node = root;
  while (node != nullptr) {
    open.LeaveUntilParentOf(node);
    if (node->kind() == html::NodeKind::kText) {
      writer.Text(node->data());
      node = html::NextInTreeSkippingChildren(node, root);
      continue;
    }
    if (!node->IsElement() || (node != root && (IsNeverShown(node) || MarkupHides(node)))) {
      node = html::NextInTreeSkippingChildren(node, root);
      continue;
    }
    open.Enter(node);
    node = html::NextInTree(node, root);
  }
  return writer.Take();
}

}  // namespace article
