#include "openai/json_input.h"

#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "openai/utf8.h"

namespace openai {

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
    std::size_t length = ValidSequenceLength(original.substr(from));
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
  std::size_t length = c >= 0x80 ? ValidSequenceLength(text) : 0;
  if (length > 0) return "'" + std::string(text.substr(0, length)) + "'";
  return std::string{'\'', '\\', 'x', kHex[c >> 4], kHex[c & 0xF], '\''};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = ValidSequenceLength(text.substr(i));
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

}  // namespace openai
