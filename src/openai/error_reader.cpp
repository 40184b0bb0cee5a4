#include "openai/error_reader.h"

#include "openai/json_input.h"

namespace openai {

namespace {

using nlohmann::json;

std::string MessageOf(const json& error) {
  if (!error.is_object()) return "";
  auto message = error.find("message");
  if (message == error.end()) return "";
  if (message->is_string()) return message->get<std::string>();
  if (!message->is_array()) return "";
  std::string joined;
  for (std::size_t i = 0; i < message->size(); ++i) {
    const json& part = (*message)[i];
    if (!part.is_string()) return "";
    if (i > 0) joined += ", ";
    joined += part.get<std::string>();
  }
  return joined;
}

// The value as compact JSON, cut to a bounded length on a character boundary.
// The dump escapes control characters, so the excerpt stays on one line.
std::string Excerpt(const json& value) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= kErrorExcerptBytes) return text;
  std::size_t cut = kErrorExcerptBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

}  // namespace

std::string ReadErrorMessage(std::string_view body) {
  base::Result<json> value = ReadFirstJsonValue(body);
  if (!value) return value.error().text;
  if (value->is_object()) {
    auto error = value->find("error");
    if (error != value->end() && !error->is_null()) return MessageOf(*error);
  } else if (!value->is_null()) {
    return "cannot read the error reply: the JSON value is " + DescribeJsonKind(*value) +
           ", not an object";
  }
  return "no error object in the reply: " + Excerpt(*value);
}

}  // namespace openai
