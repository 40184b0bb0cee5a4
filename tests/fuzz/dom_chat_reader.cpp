// The chat answer readers as they were before they read token by token:
// they parse the first value whole with nlohmann/json and then walk what the
// job uses of it. Kept only as the reference that the fuzz targets hold the
// token readers to.
#include "dom_chat_reader.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace dom_reader {

using base::kReplacementCharacter;
using base::ReplaceInvalidUtf8;
constexpr std::size_t kErrorExcerptBytes = 200;

base::Result<nlohmann::json> ReadFirstJsonValue(std::string_view body);
std::string DescribeJsonKind(const nlohmann::json& value);

namespace {

// Lets the parser read a body in place, without a copy.
class ViewBuffer : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view text) {
    // The get area is only ever read.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// The offset in `original` of the character that ReplaceInvalidUtf8(original)
// holds at `offset` (or whose bytes include it).
std::size_t OriginalOffset(std::string_view original, std::size_t offset) {
  std::size_t from = 0, to = 0;
  while (from < original.size()) {
    std::size_t length = base::Utf8SequenceLength(original.substr(from));
    std::size_t written = length == 0 ? kReplacementCharacter.size() : length;
    if (to + written > offset) break;
    from += length == 0 ? 1 : length;
    to += written;
  }
  return from;
}

// The character at the start of `text`, quoted for a description.
std::string QuotedCharacter(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto c = static_cast<unsigned char>(text.front());
  switch (c) {
    case '\'':
      return "'\\''";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
  }
  if (c >= 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
  std::size_t length = c >= 0x80 ? base::Utf8SequenceLength(text) : 0;
  if (length > 0) return "'" + std::string(text.substr(0, length)) + "'";
  return std::string{'\'', '\\', 'x', kHex[c >> 4], kHex[c & 0xF], '\''};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = base::Utf8SequenceLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The UTF-16 code unit written as four hexadecimal digits at `at`, if any.
std::optional<unsigned> CodeUnitAt(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (char c : text.substr(at, 4)) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(std::optional<unsigned> unit) {
  return unit && *unit >= 0xD800 && *unit <= 0xDBFF;
}
bool IsLowSurrogate(std::optional<unsigned> unit) {
  return unit && *unit >= 0xDC00 && *unit <= 0xDFFF;
}

// The offsets of the \uXXXX escapes inside JSON texts that name one half of a
// surrogate pair without the other. The parser refuses them, though they are
// well-formed JSON (a service that cuts a text between the halves of an
// emoji sends them); they are read as U+FFFD instead.
std::vector<std::size_t> LoneSurrogateEscapes(std::string_view text) {
  std::vector<std::size_t> lone;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      in_text = !in_text;
      continue;
    }
    if (!in_text || text[i] != '\\') continue;
    // An escape: skip what it covers.
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      i += 1;
      continue;
    }
    std::optional<unsigned> unit = CodeUnitAt(text, i + 2);
    if (!unit) continue;  // malformed: the parser will say so
    if (IsHighSurrogate(unit) && text.substr(i + 6, 2) == "\\u" &&
        IsLowSurrogate(CodeUnitAt(text, i + 8))) {
      i += 11;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) lone.push_back(i);
    i += 5;
  }
  return lone;
}

base::Result<nlohmann::json> Parse(std::string_view text, std::string_view original) {
  ViewBuffer buffer(text);
  std::istream in(&buffer);
  nlohmann::json value;
  try {
    in >> value;  // the stream form reads one value and stops after it
  } catch (const nlohmann::json::parse_error& error) {
    // `byte` counts the bytes read up to and including the offending one, so
    // it lies past the end when the input ran out.
    if (error.byte == 0 || error.byte > text.size()) {
      return base::Error{"unexpected end of JSON input"};
    }
    std::size_t at = OriginalOffset(original, error.byte - 1);
    if (at >= original.size()) return base::Error{"unexpected end of JSON input"};
    return base::Error{"invalid character " + QuotedCharacter(original.substr(at)) + " at byte " +
                       std::to_string(at + 1) + " of the JSON input"};
  } catch (const nlohmann::json::out_of_range&) {
    return base::Error{"number out of range in the JSON input"};
  } catch (const nlohmann::json::exception& error) {
    return base::Error{std::string("unreadable JSON input: ") + error.what()};
  }
  return value;
}

}  // namespace

base::Result<nlohmann::json> ReadFirstJsonValue(std::string_view body) {
  std::string repaired;
  bool is_repaired = false;
  if (!IsValidUtf8(body)) {
    repaired = ReplaceInvalidUtf8(body);
    is_repaired = true;
  }
  std::vector<std::size_t> lone = LoneSurrogateEscapes(is_repaired ? repaired : body);
  if (!lone.empty()) {
    if (!is_repaired) repaired = std::string(body);
    is_repaired = true;
    // Same length, so offsets into the text stay as they were.
    for (std::size_t at : lone) repaired.replace(at + 2, 4, "fffd");
  }
  return Parse(is_repaired ? std::string_view(repaired) : body, body);
}

std::string DescribeJsonKind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "the number " + value.dump();
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

namespace {

using nlohmann::json;

// Checks the used members of one JSON object against the kinds the reply
// record gives them. Every check accepts an absent or null member.
class Members {
 public:
  Members(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

  // The member `key`, or null when it is absent.
  const json& Get(const char* key) const {
    static const json kNull;
    auto it = object_.find(key);
    return it == object_.end() ? kNull : *it;
  }
  std::string PathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  base::MaybeError Object(const char* key) const {
    const json& value = Get(key);
    if (value.is_null() || value.is_object()) return std::nullopt;
    return Mismatch(PathOf(key), value, "an object");
  }
  base::MaybeError Array(const char* key) const {
    const json& value = Get(key);
    if (value.is_null() || value.is_array()) return std::nullopt;
    return Mismatch(PathOf(key), value, "an array");
  }

  static base::Error Mismatch(const std::string& path, const json& value,
                              std::string_view expected) {
    return base::Error{"cannot read the reply: " + (path.empty() ? "the JSON value" : path) +
                       " is " + DescribeJsonKind(value) + ", not " + std::string(expected)};
  }

 private:
  const json& object_;
  std::string path_;
};

// A list of content parts carries no plain text; its parts need only be
// objects (or null), whatever they hold.
base::MaybeError CheckContentParts(const json& parts, const std::string& path) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const json& part = parts[i];
    if (part.is_null() || part.is_object()) continue;
    return Members::Mismatch(path + "[" + std::to_string(i) + "]", part, "a content part object");
  }
  return std::nullopt;
}

base::MaybeError ReadMessage(const json& message, const std::string& path, Message& out) {
  Members members(message, path);
  const json& role = members.Get("role");
  if (role.is_string()) out.role = role.get<std::string>();
  const json& content = members.Get("content");
  if (content.is_string()) {
    out.content = content.get<std::string>();
    return std::nullopt;
  }
  if (content.is_array()) return CheckContentParts(content, members.PathOf("content"));
  if (content.is_null()) return std::nullopt;
  return Members::Mismatch(members.PathOf("content"), content, "text or a list of content parts");
}

base::MaybeError ReadChoice(const json& choice, const std::string& path, Choice& out) {
  if (choice.is_null()) return std::nullopt;
  if (!choice.is_object()) return Members::Mismatch(path, choice, "an object");
  Members members(choice, path);
  if (auto error = members.Object("message")) return error;
  const json& message = members.Get("message");
  if (message.is_null()) return std::nullopt;
  return ReadMessage(message, members.PathOf("message"), out.message);
}

// A whole number from 0 below 2^63, however written; nothing for another.
std::optional<std::uint64_t> CountOf(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return n;
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() == 0) return 0;
    return std::nullopt;
  }
  if (!value.is_number_float()) return std::nullopt;
  const double d = value.get<double>();
  if (!(d >= 0) || d >= 9223372036854775808.0 || std::floor(d) != d) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

void ReadUsage(const json& usage, Reply& reply) {
  if (!usage.is_object()) return;
  Members members(usage, "usage");
  reply.prompt_tokens = CountOf(members.Get("prompt_tokens"));
  reply.completion_tokens = CountOf(members.Get("completion_tokens"));
}

}  // namespace

base::Result<Reply> ReadReply(std::string_view body) {
  base::Result<json> value = ReadFirstJsonValue(body);
  if (!value) return value.error();
  Reply reply;
  if (value->is_null()) return reply;
  if (!value->is_object()) return Members::Mismatch("", *value, "an object");

  Members members(*value, "");
  ReadUsage(members.Get("usage"), reply);
  if (auto error = members.Array("choices")) return *error;
  const json& choices = members.Get("choices");
  if (choices.is_null()) return reply;
  reply.choices.resize(choices.size());
  if (choices.empty()) return reply;
  if (auto error = ReadChoice(choices[0], "choices[0]", reply.choices[0])) return *error;
  return reply;
}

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
    } else if ((length = base::Utf8SequenceLength(body.substr(i))) == 0) {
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

}  // namespace dom_reader
