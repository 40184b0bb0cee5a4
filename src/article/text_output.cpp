#include "article/text_output.h"

#include "article/line_writer.h"

namespace article {

std::string Lines(const std::vector<Entry>& entries, const std::vector<std::uint32_t>& roots,
                  const std::function<bool(std::uint32_t)>& leave_out) {
  LineWriter writer;
  std::vector<std::uint32_t> open_blocks;  // the ends of the blocks entered
  for (const std::uint32_t root : roots) {
    for (std::uint32_t i = root; i < entries[root].end;) {
      while (!open_blocks.empty() && open_blocks.back() <= i) {
        open_blocks.pop_back();
        writer.Break();
      }
      const Entry& e = entries[i];
      if (i != root && leave_out(i)) {
        i = e.end;
        continue;
      }
      if (e.node->kind() == html::NodeKind::kText) {
        writer.Text(e.node->data());
      } else if (writer.Enter(e.node)) {
        open_blocks.push_back(e.end);
      }
      ++i;
    }
    open_blocks.clear();
    writer.Break();
  }
  return writer.Take();
}

}  // namespace article
