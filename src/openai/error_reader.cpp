#include "openai/error_reader.h"

#include "openai/json_input.h"
#include "openai/utf8.h"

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

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start of the body on one line: each run of white space shown as one
// space, other control bytes as \u00xx, bytes that are not UTF-8 as U+FFFD,
// cut on a character boundary. Read from the bytes, not from the parsed
// value, so that it keeps the service's order and costs nothing for a deep one.
std::string Excerpt(std::string_view body) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool space = false;
  std::size_t i = 0;
  while (i < body.size()) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (IsJsonWhiteSpace(body[i])) {
      space = !out.empty();
      ++i;
      continue;
    }
    std::string piece = space ? " " : "";
    std::size_t length = 1;
    if (c < 0x20 || c == 0x7F) {
      piece += {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    } else if (c < 0x80) {
      piece += static_cast<char>(c);
    } else if ((length = ValidSequenceLength(body.substr(i))) == 0) {
      piece += kReplacementCharacter;
      length = 1;
    } else {
      piece += body.substr(i, length);
    }
    if (out.size() + piece.size() > kErrorExcerptBytes) return out + "...";
    out += piece;
    space = false;
    i += length;
  }
  return out;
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
  return "no error object in the reply: " + Excerpt(body);
}

}  // namespace openai
