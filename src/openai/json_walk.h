// Small helpers for readers that walk a JsonReader's tokens through the
// members and elements they know.
#ifndef NEWSBRIEF_OPENAI_JSON_WALK_H_
#define NEWSBRIEF_OPENAI_JSON_WALK_H_

#include <initializer_list>
#include <string_view>

#include "openai/json_input.h"

namespace openai {

// After kBeginObject: calls on_member(index, first) for each member, with
// the index of its name in `names` (-1 for another name) and the first token
// of its value, which on_member reads whole. False when the input fails or
// on_member says stop.
template <typename OnMember>
bool ForEachMember(JsonReader& in, std::initializer_list<std::string_view> names,
                   OnMember on_member) {
  for (;;) {
    JsonToken token = in.Next();
    if (token == JsonToken::kEndObject) return true;
    if (token != JsonToken::kKey) return false;
    int index = -1, i = 0;
    const std::string_view key = in.Text();
    for (std::string_view name : names) {
      if (key == name) index = i;
      ++i;
    }
    token = in.Next();
    if (token == JsonToken::kFailed) return false;
    if (!on_member(index, token)) return false;
  }
}

// After kBeginArray: calls on_element(index, first) for each element.
template <typename OnElement>
bool ForEachElement(JsonReader& in, OnElement on_element) {
  for (std::size_t index = 0;; ++index) {
    JsonToken token = in.Next();
    if (token == JsonToken::kEndArray) return true;
    if (token == JsonToken::kFailed) return false;
    if (!on_element(index, token)) return false;
  }
}

// Reads the rest of a value nobody uses, from its first token.
inline bool SkipValue(JsonReader& in, JsonToken first) {
  if (first == JsonToken::kBeginObject || first == JsonToken::kBeginArray) return in.SkipRest();
  return first != JsonToken::kFailed;
}

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_JSON_WALK_H_
