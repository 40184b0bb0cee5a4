// The chat answer readers that build the whole JSON value first, as a
// reference for the fuzz targets; see dom_chat_reader.cpp.
#ifndef NEWSBRIEF_TESTS_FUZZ_DOM_CHAT_READER_H_
#define NEWSBRIEF_TESTS_FUZZ_DOM_CHAT_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace dom_reader {

struct Message {
  std::string role;
  std::string content;
};
struct Choice {
  Message message;
};
struct Reply {
  std::vector<Choice> choices;
  std::optional<std::uint64_t> prompt_tokens, completion_tokens;
};

base::Result<Reply> ReadReply(std::string_view body);
std::string ReadErrorMessage(std::string_view body);

}  // namespace dom_reader

#endif  // NEWSBRIEF_TESTS_FUZZ_DOM_CHAT_READER_H_
