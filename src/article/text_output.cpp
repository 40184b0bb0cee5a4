#include "article/text_output.h"

#include "article/line_writer.h"

namespace article {

std::string Lines(const std::vector<Entry>& entries, const std::vector<std::uint32_t>& roots,
                  const std::function<bool(std::uint32_t)>& leave_out) {
  LineWriter writer(/*drop_repeated_lines=*/true);
  // Room for the text at once: characters are seldom more than three
  // bytes, and the spaces between words are fewer than the words.
  size_t chars = 0;
  for (const std::uint32_t root : roots) chars += entries[root].chars;
  writer.Reserve(chars * 2);
  EnteredElements open(writer);
  for (const std::uint32_t root : roots) {
    const html::Node* top = entries[root].node;
    // The tree is walked again; its elements that have entries come in the
    // entries' order, and those that have none were left unseen.
    std::uint32_t next = root;
    const html::Node* node = top;
    while (node != nullptr) {
      open.LeaveUntilParentOf(node);
      if (node->kind() == html::NodeKind::kText) {
        writer.Text(node->data());
        node = html::NextInTreeSkippingChildren(node, top);
        continue;
      }
      if (next >= entries.size() || entries[next].node != node) {
        node = html::NextInTreeSkippingChildren(node, top);
        continue;
      }
      if (next != root && leave_out(next)) {
        next = entries[next].end;
        node = html::NextInTreeSkippingChildren(node, top);
        continue;
      }
      ++next;
      open.Enter(node);
      node = html::NextInTree(node, top);
    }
    open.Clear();
    writer.Break();
  }
  return writer.Take();
}

}  // namespace article
