#include "openai/error_reader.h"

#include <optional>

#include "base/utf8.h"
#include "json/reader.h"
#include "json/walk.h"
#include "openai/secret_mask.h"

namespace openai {

namespace {

using json::Token;

// The message of an error object whose first token was read: a text, or a
// list of texts joined with ", "; empty for anything else. Nothing when the
// input fails.
std::optional<std::string> ReadMessageOf(json::Reader& in) {
  std::string message;
  const bool read = json::ForEachMember(in, {"message"}, [&](int member, Token value) {
    if (member != 0) return json::SkipValue(in, value);
    message.clear();
    if (value == Token::kText) {
      in.AppendText(message);
      return true;
    }
    if (value != Token::kBeginArray) return json::SkipValue(in, value);
    bool all_texts = true;
    const bool listed = json::ForEachElement(in, [&](std::size_t index, Token part) {
      if (part != Token::kText) {
        all_texts = false;
        return json::SkipValue(in, part);
      }
      if (all_texts) {
        if (index > 0) message += ", ";
        in.AppendText(message);
      }
      return true;
    });
    if (!all_texts) message.clear();
    return listed;
  });
  if (!read) return std::nullopt;
  return message;
}

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start of the body on one line: each run of white space shown as one
// space, other control bytes as \u00xx, bytes that are not UTF-8 as U+FFFD,
// what `mask` hides as ***, cut on a character boundary. Read from the
// bytes, not from the parsed value, so that it keeps the service's order and
// costs nothing for a deep one; the mask applies to the bytes before they
// are cut, so the cut cannot leave a piece of the secret behind.
std::string Excerpt(std::string_view body, const SecretMask& mask) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool space = false;
  std::size_t i = 0;
  while (i < body.size()) {
    const auto c = static_cast<unsigned char>(body[i]);
    std::size_t length = mask.HiddenAt(body, i);
    if (length == 0 && IsJsonWhiteSpace(body[i])) {
      space = !out.empty();
      ++i;
      continue;
    }
    std::string piece = space ? " " : "";
    if (length > 0) {
      piece += "***";
    } else if (c < 0x20 || c == 0x7F) {
      piece += {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      length = 1;
    } else if (c < 0x80) {
      piece += static_cast<char>(c);
      length = 1;
    } else {
      length = base::Utf8SequenceLength(body.substr(i));
      if (length == 0) {
        piece += base::kReplacementCharacter;
        length = 1;
      } else {
        piece += body.substr(i, length);
      }
    }
    if (out.size() + piece.size() > kErrorExcerptBytes) return out + "...";
    out += piece;
    space = false;
    i += length;
  }
  return out;
}

}  // namespace

std::string ReadErrorMessage(std::string_view body, std::string_view secret) {
  json::Reader in(body);
  const Token first = in.Next();
  if (first == Token::kFailed) return in.Failure();
  if (first == Token::kBeginObject) {
    bool has_error = false;
    std::string message;
    const bool read = json::ForEachMember(in, {"error"}, [&](int member, Token value) {
      if (member != 0) return json::SkipValue(in, value);
      has_error = value != Token::kNull;
      message.clear();
      if (value != Token::kBeginObject) return json::SkipValue(in, value);
      std::optional<std::string> read_message = ReadMessageOf(in);
      if (!read_message) return false;
      message = std::move(*read_message);
      return true;
    });
    if (!read) return in.Failure();
    if (has_error) return message;
  } else if (first != Token::kNull) {
    std::string kind = first == Token::kBeginArray ? "an array"
                       : first == Token::kText     ? "a text"
                       : first == Token::kNumber   ? ""
                                                   : "a boolean";
    if (first == Token::kNumber) {
      std::optional<std::string> number = json::DescribeNumber(in.Digits());
      if (!number) return json::kNumberOutOfRange;
      kind = "the number " + *number;
    }
    if (!json::SkipValue(in, first)) return in.Failure();
    return "cannot read the error reply: the JSON value is " + kind + ", not an object";
  }
  // The line is masked again: an escape written for a control byte can end
  // in a digit or letter that, with the echoed bytes after it, spells a
  // piece of the secret.
  const SecretMask mask(secret);
  return "no error object in the reply: " + mask.Apply(Excerpt(body, mask));
}

}  // namespace openai
