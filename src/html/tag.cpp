#include "html/tag.h"

#include <array>
#include <cstddef>

namespace html {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Tag::kCount)> kNames = {
    "",
#define NEWSBRIEF_HTML_TAG_NAME(id, text) text,
    NEWSBRIEF_HTML_TAGS(NEWSBRIEF_HTML_TAG_NAME)
#undef NEWSBRIEF_HTML_TAG_NAME
};

// Open addressing over a power-of-two table, filled once.
constexpr std::size_t kSlots = 512;
constexpr std::size_t kLongestName = std::string_view("selectedcontent").size();

// Length and three letters tell the known names apart well enough for short
// probe chains, without reading the whole name.
std::size_t HashName(std::string_view name) {
  auto at = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(name[i]));
  };
  std::size_t n = name.size();
  return n * 131 + at(0) * 31 + at(n - 1) * 7 + at(n / 2) * 3;
}

struct TagTable {
  std::array<Tag, kSlots> slots{};
  TagTable() {
    for (std::size_t i = 1; i < kNames.size(); ++i) {
      std::size_t slot = HashName(kNames[i]) & (kSlots - 1);
      while (slots[slot] != Tag::kUnknown) slot = (slot + 1) & (kSlots - 1);
      slots[slot] = static_cast<Tag>(i);
    }
  }
};

const TagTable& Table() {
  static const TagTable table;
  return table;
}

}  // namespace

Tag LookupTag(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return Tag::kUnknown;
  const TagTable& table = Table();
  for (std::size_t slot = HashName(name) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    Tag tag = table.slots[slot];
    if (tag == Tag::kUnknown) return Tag::kUnknown;
    if (kNames[static_cast<std::size_t>(tag)] == name) return tag;
  }
}

std::string_view TagName(Tag tag) { return kNames[static_cast<std::size_t>(tag)]; }

}  // namespace html
