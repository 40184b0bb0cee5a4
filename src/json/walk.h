// Small helpers for readers that walk a json::Reader's tokens through the
// members and elements they know.
#ifndef NEWSBRIEF_JSON_WALK_H_
#define NEWSBRIEF_JSON_WALK_H_

#include <initializer_list>
#include <string_view>

#include "json/reader.h"

namespace json {

// After kBeginObject: calls on_member(index, first) for each member, with
// the index of its name in `names` (-1 for another name) and the first token
// of its value, which on_member reads whole. False when the input fails or
// on_member says stop.
template <typename OnMember>
bool ForEachMember(Reader& in, std::initializer_list<std::string_view> names, OnMember on_member) {
  for (;;) {
    Token token = in.Next();
    if (token == Token::kEndObject) return true;
    if (token != Token::kKey) return false;
    int index = -1, i = 0;
    const std::string_view key = in.Text();
    for (std::string_view name : names) {
      if (key == name) index = i;
      ++i;
    }
    token = in.Next();
    if (token == Token::kFailed) return false;
    if (!on_member(index, token)) return false;
  }
}

// After kBeginArray: calls on_element(index, first) for each element.
template <typename OnElement>
bool ForEachElement(Reader& in, OnElement on_element) {
  for (std::size_t index = 0;; ++index) {
    Token token = in.Next();
    if (token == Token::kEndArray) return true;
    if (token == Token::kFailed) return false;
    if (!on_element(index, token)) return false;
  }
}

// Reads the rest of a value nobody uses, from its first token.
inline bool SkipValue(Reader& in, Token first) {
  if (first == Token::kBeginObject || first == Token::kBeginArray) return in.SkipRest();
  return first != Token::kFailed;
}

}  // namespace json

#endif  // NEWSBRIEF_JSON_WALK_H_
