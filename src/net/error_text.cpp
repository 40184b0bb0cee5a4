#include "net/error_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "net/redact.h"

namespace net {
namespace {

// The length of the UTF-8 sequence at the start of `s` and its code point, or
// 0 when the bytes there are not well-formed UTF-8.
size_t DecodeUtf8(std::string_view s, uint32_t& code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || s.size() < length) return 0;
  code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Code points that print as nothing or move the text: shown escaped.
bool IsInvisible(uint32_t code) {
  return (code >= 0x80 && code <= 0xA0) || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
         code == 0x2028 || code == 0x2029 || code == 0xFEFF;
}

void AppendHex(std::string& out, const char* format, uint32_t value) {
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
    uint32_t code = 0;
    size_t length = DecodeUtf8(text.substr(i), code);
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

std::string OperationWord(std::string_view method) {
  if (method.empty()) return "Get";
  std::string word(1, method[0]);
  for (char c : method.substr(1))
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

base::Error UrlError(std::string_view operation, std::string_view url, std::string_view cause) {
  return base::Error{std::string(operation) + " " + Quote(RedactUrl(url)) + ": " +
                     std::string(cause)};
}

}  // namespace net
