#include "html/tag.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace html {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Tag::kCount)> kNames = {
    "",
#define NEWSBRIEF_HTML_TAG_NAME(id, text) text,
    NEWSBRIEF_HTML_TAGS(NEWSBRIEF_HTML_TAG_NAME)
#undef NEWSBRIEF_HTML_TAG_NAME
};

// Open addressing over a power-of-two table, built at compile time. A name of
// at most 15 bytes is packed into two words (its length in the top byte), so a
// probe compares two integers instead of two strings.
constexpr std::size_t kSlots = 512;
constexpr std::size_t kLongestName = std::string_view("selectedcontent").size();
static_assert(kLongestName < 16);

struct Packed {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  bool operator==(const Packed&) const = default;
};

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::uint64_t Load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint64_t Byte(const char* p, std::size_t i) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
}

// Byte i of the name in byte i of the pair; `name` has 1 to 15 bytes.
constexpr Packed PackBytes(std::string_view name) {
  Packed out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    (i < 8 ? out.lo : out.hi) |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i]))
                                 << (8 * (i % 8));
  }
  out.hi |= static_cast<std::uint64_t>(name.size()) << 56;
  return out;
}

// The same, with a few wide loads (as a little-endian load places bytes).
Packed Pack(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Overlapping loads: bytes read twice land on the same place.
    Packed out;
    if (n >= 8) {
      out.lo = Load8(p);
      if (n > 8) out.hi = Load8(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
      out.lo = Load4(p) | (Load4(p + n - 4) << (8 * (n - 4)));
    } else {
      out.lo = Byte(p, 0) | (Byte(p, n / 2) << (8 * (n / 2))) | (Byte(p, n - 1) << (8 * (n - 1)));
    }
    out.hi |= static_cast<std::uint64_t>(n) << 56;
    return out;
  } else {
    return PackBytes(name);
  }
}

constexpr std::size_t Slot(const Packed& key) {
  std::uint64_t h = (key.lo ^ (key.hi * 0x9E3779B97F4A7C15ULL)) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h >> 55) & (kSlots - 1);
}

struct TagTable {
  std::array<Packed, kSlots> keys{};
  std::array<Tag, kSlots> tags{};
  constexpr TagTable() {
    for (std::size_t i = 1; i < kNames.size(); ++i) {
      Packed key = PackBytes(kNames[i]);
      std::size_t slot = Slot(key);
      while (tags[slot] != Tag::kUnknown) slot = (slot + 1) & (kSlots - 1);
      keys[slot] = key;
      tags[slot] = static_cast<Tag>(i);
    }
  }
};

constexpr TagTable kTable;

}  // namespace

Tag LookupTag(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return Tag::kUnknown;
  const Packed key = Pack(name);
  for (std::size_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
    Tag tag = kTable.tags[slot];
    if (tag == Tag::kUnknown || kTable.keys[slot] == key) return tag;
  }
}

std::string_view TagName(Tag tag) { return kNames[static_cast<std::size_t>(tag)]; }

}  // namespace html
