// Text in a legacy encoding for tests, made with glibc's iconv.
#ifndef NEWSBRIEF_TESTS_SUPPORT_ENCODE_H_
#define NEWSBRIEF_TESTS_SUPPORT_ENCODE_H_

#include <iconv.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testsupport {

// `utf8` in `encoding` (an iconv name: "GBK", "Shift_JIS", ...).
inline std::string Encode(std::string_view utf8, const char* encoding) {
  const iconv_t converter = iconv_open(encoding, "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << encoding;
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* cursor = out.data();
  size_t room = out.size();
  EXPECT_NE(iconv(converter, &in, &in_left, &cursor, &room), static_cast<size_t>(-1)) << encoding;
  iconv_close(converter);
  out.resize(out.size() - room);
  return out;
}

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_ENCODE_H_
