// A fast 64-bit hash of a byte string, eight bytes at a time, for tables of
// names that compare the names too. Not a defence against keys made to
// collide: use it where a collision costs no more than a slower lookup.
#ifndef NEWSBRIEF_BASE_BYTE_HASH_H_
#define NEWSBRIEF_BASE_BYTE_HASH_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

inline std::uint64_t HashBytes(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const size_t size = bytes.size();
  std::uint64_t hash = size * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (i < size) {
    std::uint64_t tail = 0;
    if (size >= 8) {
      // The last eight bytes, some hashed already: one load, not a copy of
      // the few left. The size, hashed first, tells the strings apart.
      std::memcpy(&tail, bytes.data() + size - 8, 8);
    } else {
      std::memcpy(&tail, bytes.data(), size);
    }
    hash = (hash ^ tail) * kMultiplier;
  }
  return hash ^ (hash >> 32);
}

}  // namespace base

#endif  // NEWSBRIEF_BASE_BYTE_HASH_H_
