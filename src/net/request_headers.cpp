/*
 * Turns a request's fields into the list of lines handed to libcurl. One pass over the fields
 * makes names canonical, drops those the client writes itself, sets User-Agent aside and notes
 * which others are present; what remains is sorted and written after the fixed lines. Those notes
 * then decide whether gzip is offered and which libcurl defaults are suppressed. Credentials in
 * the URL become a Basic Authorization field unless the caller gave a non-empty one.
 */
#include "net/request_headers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/ascii.h"

namespace net {
namespace {

bool IsTokenCharacter(unsigned char c) {
  return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Compared up to a NUL, as libcurl reads the line.
bool SameName(const std::string& a, std::string_view b) {
  const std::string_view name(a);
  return base::EqualsIgnoringAsciiCase(name.substr(0, name.find('\0')), b);
}

// A line as libcurl takes it; "Name;" sends a field with an empty value,
// where "Name:" would only suppress one.
std::string Line(const std::string& name, std::string value) {
  // A line break left in a value would end the line early and start another field.
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  if (value.empty()) return name + ";";
  return name + ": " + value;
}

std::string Base64(const std::string& in) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts keep bytes above 127 from sign-extending over the other bits. "a:b" gives
    // 0x613a62, whose 6-bit groups 24, 19, 41 and 34 spell "YTpi".
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two bytes are left over: "a" becomes "YQ==" and "a:" becomes "YTo=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string CanonicalFieldName(const std::string& name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
        return IsTokenCharacter(static_cast<unsigned char>(c));
      })) {
    return name;
  }
  std::string out = name;
  bool upper = true;
  for (char& c : out) {
    c = upper ? base::AsciiUpper(c) : base::AsciiLower(c);
    upper = c == '-';
  }
  return out;
}

HeaderLines BuildHeaderLines(const UrlParts& url, const std::string& method,
                             const std::vector<Header>& fields, std::optional<uint64_t> body_size) {
  std::vector<Header> others;
  std::optional<std::string> user_agent;
  bool has_accept = false, has_accept_encoding = false, has_range = false;
  bool has_content_type = false, has_authorization = false;
  for (const Header& field : fields) {
    std::string name = CanonicalFieldName(field.name);
    // The client writes these itself.
    if (SameName(name, "Host") || SameName(name, "Content-Length") ||
        SameName(name, "Transfer-Encoding") || SameName(name, "Trailer")) {
      continue;
    }
    if (SameName(name, "User-Agent")) {
      // The first User-Agent wins, even an empty one, which leaves the line out instead of falling
      // back to the default.
      if (!user_agent) user_agent = field.value;
      continue;
    }
    has_accept |= SameName(name, "Accept");
    // An empty value does not count for Accept-Encoding, Range and Authorization, so it holds back
    // neither gzip nor the URL's credentials.
    has_accept_encoding |= SameName(name, "Accept-Encoding") && !field.value.empty();
    has_range |= SameName(name, "Range") && !field.value.empty();
    has_content_type |= SameName(name, "Content-Type");
    has_authorization |= SameName(name, "Authorization") && !field.value.empty();
    others.push_back({name, field.value});
  }
  if (url.has_user && !has_authorization) {
    others.push_back({"Authorization", "Basic " + Base64(url.user + ":" + url.password)});
  }
  // Canonical names make "ACCEPT" and "accept" compare equal, so the stable sort groups them and
  // keeps the caller's order within the group.
  std::stable_sort(others.begin(), others.end(),
                   [](const Header& a, const Header& b) { return a.name < b.name; });

  HeaderLines out;
  out.lines.push_back(Line("Host", url.authority));
  std::string agent = user_agent.value_or(kDefaultUserAgent);
  if (!agent.empty()) out.lines.push_back(Line("User-Agent", agent));
  // A body of size 0 still gets "Content-Length: 0"; the line is missing only when there is no
  // body at all.
  if (body_size) out.lines.push_back("Content-Length: " + std::to_string(*body_size));
  for (const Header& field : others) out.lines.push_back(Line(field.name, field.value));
  // A byte range cut from gzip data generally cannot be decoded by itself, and a HEAD answer has
  // no body to decode.
  if (!has_accept_encoding && !has_range && method != "HEAD") {
    out.lines.push_back("Accept-Encoding: gzip");
    out.added_gzip = true;
  }
  // Fields libcurl would add on its own.
  if (!has_accept) out.lines.push_back("Accept:");
  // For a POST libcurl would otherwise label the body as form data.
  if (body_size && !has_content_type) out.lines.push_back("Content-Type:");
  out.lines.push_back("Expect:");
  out.lines.push_back("Proxy-Connection:");
  return out;
}

}  // namespace net
