#include "base/byte_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte counts, wherever it stands: in a whole eight, in the tail that
// overlaps the last eight, or in a string shorter than eight.
TEST(HashBytes, EachByteChangesTheHash) {
  for (size_t size = 1; size <= 25; ++size) {
    const std::string text(size, 'a');
    for (size_t at = 0; at < size; ++at) {
      std::string changed = text;
      changed[at] = 'b';
      EXPECT_NE(base::HashBytes(text), base::HashBytes(changed)) << size << " " << at;
    }
  }
}

TEST(HashBytes, LengthChangesTheHash) {
  // Zero bytes added or dropped, which a tail padded with zeros would hide.
  const std::string zeros(24, '\0');
  for (size_t size = 0; size < zeros.size(); ++size) {
    EXPECT_NE(base::HashBytes(std::string_view(zeros.data(), size)),
              base::HashBytes(std::string_view(zeros.data(), size + 1)))
        << size;
  }
}

TEST(HashBytes, EqualBytesHashEqual) {
  // The same bytes at other addresses: nothing but the bytes is hashed.
  const std::string a = "related-posts__item 0123456789";
  const std::string b = a;
  for (size_t size = 0; size <= a.size(); ++size) {
    EXPECT_EQ(base::HashBytes(std::string_view(a.data(), size)),
              base::HashBytes(std::string_view(b.data(), size)));
  }
}

}  // namespace
