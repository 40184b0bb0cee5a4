/*
 * Builds error texts in which a URL or other outside text cannot break the line or hide
 * characters. UrlError joins the operation, the redacted and quoted URL and the cause. Quote does
 * the escaping in one pass, handling ASCII byte by byte and longer UTF-8 sequences as whole code
 * points.
 */
#include "net/error_text.h"

#include <cstdint>
#include <cstdio>

#include "base/ascii.h"
#include "base/redact.h"
#include "base/utf8.h"

namespace net {
namespace {

// Code points that print as nothing or move the text: shown escaped.
bool IsInvisible(uint32_t code) {
  // In order: the C1 controls with the no-break space, the soft hyphen, zero-width characters and
  // direction marks, the line and paragraph separators, and the byte order mark.
  return (code >= 0x80 && code <= 0xA0) || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
         code == 0x2028 || code == 0x2029 || code == 0xFEFF;
}

void AppendHex(std::string& out, const char* format, uint32_t value) {
  // The longest result is a backslash, "U" and eight digits: 10 characters plus the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x%02x", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const size_t length = base::Utf8SequenceLength(text.substr(i));
    const uint32_t code = length == 0 ? 0 : base::Utf8CodePoint(text.substr(i, length));
    // A zero length marks bytes that form no valid sequence. Just one byte is escaped before
    // decoding resumes at the next, so a valid character right after a stray byte is still kept.
    if (length == 0) {
      AppendHex(out, "\\x%02x", c);
      ++i;
    } else if (IsInvisible(code)) {
      AppendHex(out, code > 0xFFFF ? "\\U%08x" : "\\u%04x", code);
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

// The first character is kept as given and the rest lowered: "DELETE" gives "Delete", but "post"
// stays "post". An empty method counts as GET.
std::string OperationWord(std::string_view method) {
  if (method.empty()) return "Get";
  std::string word(1, method[0]);
  return word + base::AsciiLower(method.substr(1));
}

base::Error UrlError(std::string_view operation, std::string_view url, std::string_view cause) {
  return base::Error{std::string(operation) + " " + Quote(base::RedactUrl(url)) + ": " +
                     std::string(cause)};
}

}  // namespace net
