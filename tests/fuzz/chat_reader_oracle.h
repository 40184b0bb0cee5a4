// What the fuzz targets of the chat answer readers hold them to: the same
// outcome as the readers that build the whole value first (dom_reader), with
// the differences the token readers make on purpose.
#ifndef NEWSBRIEF_TESTS_FUZZ_CHAT_READER_ORACLE_H_
#define NEWSBRIEF_TESTS_FUZZ_CHAT_READER_ORACLE_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace chat_oracle {

inline constexpr std::string_view kOutOfRange = "number out of range in the JSON input";
inline constexpr std::string_view kEnd = "unexpected end of JSON input";

[[noreturn]] inline void Differ(const char* what, std::string_view token_reader,
                                std::string_view dom_reader) {
  std::fprintf(stderr, "%s\n  token reader: %.*s\n  dom reader:   %.*s\n", what,
               static_cast<int>(token_reader.size()), token_reader.data(),
               static_cast<int>(dom_reader.size()), dom_reader.data());
  std::abort();
}

// The byte of "invalid character 'x' at byte N of the JSON input", or 0.
inline std::size_t InvalidAt(std::string_view text) {
  if (!text.starts_with("invalid character ") || !text.ends_with(" of the JSON input")) return 0;
  const std::size_t at = text.rfind(" at byte ");
  if (at == std::string_view::npos) return 0;
  return std::strtoull(std::string(text.substr(at + 9)).c_str(), nullptr, 10);
}

inline bool IsSyntax(std::string_view text) { return text == kEnd || InvalidAt(text) > 0; }

// Two descriptions of one body that is not JSON agree when the token reader
// fails no later than the whole-value parser: it names the first byte from
// which no JSON text could go on, where the parser names the end of the
// token it could not use (or the end of the input it ran out of).
inline void ExpectSameSyntaxError(std::string_view token_reader, std::string_view dom_reader,
                                  std::size_t size) {
  if (!IsSyntax(token_reader)) Differ("not JSON to one reader only", token_reader, dom_reader);
  const std::size_t dom_at = dom_reader == kEnd ? size + 1 : InvalidAt(dom_reader);
  const std::size_t token_at = token_reader == kEnd ? size + 1 : InvalidAt(token_reader);
  if (token_at > dom_at) Differ("the token reader fails later", token_reader, dom_reader);
}

}  // namespace chat_oracle

#endif  // NEWSBRIEF_TESTS_FUZZ_CHAT_READER_ORACLE_H_
