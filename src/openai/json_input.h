// Reading the JSON value at the start of an answer body.
//
// The value ends where its last token ends; whatever follows it is not read.
// Bytes that are not valid UTF-8, and escapes of half a surrogate pair, are
// read as U+FFFD. A body that holds no
// complete, well-formed value gives a description in a stable wording:
//   "unexpected end of JSON input"
//   "invalid character '<' at byte 1 of the JSON input"
//   "number out of range in the JSON input"
#ifndef NEWSBRIEF_OPENAI_JSON_INPUT_H_
#define NEWSBRIEF_OPENAI_JSON_INPUT_H_

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace openai {

base::Result<nlohmann::json> ReadFirstJsonValue(std::string_view body);

// What kind of value `value` is, for descriptions: "null", "a boolean",
// "the number 1.5", "a text", "an array" or "an object".
std::string DescribeJsonKind(const nlohmann::json& value);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_JSON_INPUT_H_
