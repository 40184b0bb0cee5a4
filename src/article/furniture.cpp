#include "article/furniture.h"

#include <string_view>

#include "base/ascii.h"
#include "html/tag.h"

namespace article {

bool IsTypedField(const html::Node* node) {
  if (!node->IsElement() || node->ns() != html::Namespace::kHtml) return false;
  if (node->tag() == html::Tag::kTextarea) return true;
  if (node->tag() != html::Tag::kInput) return false;
  const std::string_view* type = node->attribute("type");
  if (type == nullptr) return true;
  static constexpr std::string_view kTyped[] = {"text", "email",  "search",  "tel",
                                                "url",  "number", "password"};
  for (const std::string_view t : kTyped) {
    if (base::EqualsIgnoringAsciiCase(*type, t)) return true;
  }
  return false;
}

std::vector<bool> FindFurniture(const std::vector<Entry>& entries,
                                const std::vector<std::uint32_t>& fields, std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  std::vector<bool> furniture(end - root, false);
  std::vector<bool> seen(end - root, false);
  for (std::uint32_t i : fields) {
    if (i < root || i >= end) continue;
    // Up to `root`, or to a block seen from another field below it: each
    // entry is climbed through once.
    while (i != root && !seen[i - root]) {
      seen[i - root] = true;
      const Entry& e = entries[i];
      furniture[i - root] = IsBlock(e.node) && e.chars < kMaxFormBoxChars && !ReadsAsProse(e);
      i = e.parent;
    }
  }
  return furniture;
}

}  // namespace article
