#include "openai/json_input.h"

#include <istream>
#include <streambuf>
#include <string>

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
  for (std::size_t i = 0; i < body.size();) {
    std::size_t length = ValidSequenceLength(body.substr(i));
    if (length == 0) return Parse(ReplaceInvalidUtf8(body), body);
    i += length;
  }
  return Parse(body, body);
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
