/*
 * Reduces a Content-Type value to its lower-case type and subtype, or to nothing when either part
 * is not a valid token. The value is trimmed, cut at the first slash and then at the first
 * semicolon, and both halves are checked before the result is built.
 */
#include "net/media_type.h"

#include "base/ascii.h"

namespace net {
namespace {

constexpr std::string_view kHttpWhitespace = " \t\r\n";

// RFC 9110 tchar: the characters of a token.
bool IsTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsTokenCharacter(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> MediaTypeEssence(std::string_view content_type) {
  const std::string_view value = base::Trim(content_type, kHttpWhitespace);
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The type is not trimmed again, so "text /html" fails the token check on its space.
  const std::string_view type = value.substr(0, slash);
  std::string_view subtype = value.substr(slash + 1);
  // Without a semicolon, find gives npos and substr keeps the whole rest.
  subtype = base::TrimEnd(subtype.substr(0, subtype.find(';')), kHttpWhitespace);
  if (!IsToken(type) || !IsToken(subtype)) return std::nullopt;
  std::string essence = base::AsciiLower(type);
  essence += '/';
  essence += base::AsciiLower(subtype);
  return essence;
}

}  // namespace net
