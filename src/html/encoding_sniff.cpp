/*
 * Works out which encoding a page declares from its leading bytes, a Content-Type value or a meta
 * element's attributes. PrescanEncoding moves one Scanner through the bytes and hands a meta tag
 * to PrescanMeta, which gathers the attributes, asks MetaDeclaration for the encoding they name
 * and lets MetaDeclares map and filter it. Labels from either source end in EncodingForLabel, a
 * binary search of a sorted table. The functions keep nothing between calls; the scanner's
 * position is the state that the prescan loop and the attribute reader share.
 */
#include "html/encoding_sniff.h"

#include <algorithm>
#include <string>
#include <vector>

#include "html/ascii.h"

namespace html {
namespace {

// --- Content-Type -----------------------------------------------------------

// The value of the first `charset` parameter of a MIME type, unquoted.
std::optional<std::string> CharsetParameter(std::string_view content_type) {
  size_t i = content_type.find(';');
  while (i != std::string_view::npos && i < content_type.size()) {
    ++i;  // past ';'
    while (i < content_type.size() && IsHtmlWhitespace(content_type[i])) ++i;
    const size_t name_start = i;
    while (i < content_type.size() && content_type[i] != ';' && content_type[i] != '=') ++i;
    const std::string_view name = content_type.substr(name_start, i - name_start);
    // A parameter without '=' is dropped; i stays on its ';', which the next round steps past.
    if (i == content_type.size() || content_type[i] == ';') continue;
    ++i;  // past '='
    std::string value;
    if (i < content_type.size() && content_type[i] == '"') {
      // A quoted string: backslash escapes the next character.
      for (++i; i < content_type.size() && content_type[i] != '"'; ++i) {
        // A backslash that is the last byte has nothing to escape and is kept as it is.
        if (content_type[i] == '\\' && i + 1 < content_type.size()) ++i;
        value.push_back(content_type[i]);
      }
      // Whatever stands between the closing quote and the next ';' is ignored; with no ';' left, i
      // becomes npos and the loop ends.
      i = content_type.find(';', i);
    } else {
      const size_t end = std::min(content_type.find(';', i), content_type.size());
      value = base::Trim(content_type.substr(i, end - i), kHtmlWhitespace);
      i = end;
    }
    // The length test is needed because the other is a prefix test, which "charsets" would pass
    // too.
    if (name.size() == 7 && StartsWithIgnoringAsciiCase(name, "charset")) return value;
  }
  return std::nullopt;
}

// --- the prescan ------------------------------------------------------------

struct ScannedAttribute {
  std::string name;   // lower case
  std::string value;  // lower case
};

// A position in the bytes being prescanned.
class Scanner {
 public:
  explicit Scanner(std::string_view bytes) : bytes_(bytes) {}

  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Needs !AtEnd(); there is no bounds check here.
  char Peek() const { return bytes_[pos_]; }
  std::string_view Rest() const { return bytes_.substr(pos_); }
  // Clamped to the end, so pos_ never exceeds the size and Rest() can always take its substring.
  void Advance(size_t n = 1) { pos_ = std::min(pos_ + n, bytes_.size()); }
  // Moves to the next byte that is `c`, or to the end.
  void SkipTo(char c) { pos_ = std::min(bytes_.find(c, pos_), bytes_.size()); }
  void SkipPastWhitespace() {
    while (!AtEnd() && IsHtmlWhitespace(Peek())) Advance();
  }

  // "Get an attribute": nothing when the tag ends (at '>') or the bytes end
  // inside it.
  std::optional<ScannedAttribute> GetAttribute() {
    while (!AtEnd() && (IsHtmlWhitespace(Peek()) || Peek() == '/')) Advance();
    if (AtEnd() || Peek() == '>') return std::nullopt;
    ScannedAttribute attribute;
    // The name.
    while (true) {
      if (AtEnd()) return std::nullopt;
      const char c = Peek();
      // A leading '=' is part of the name: "=a=b" gives the name "=a" and the value "b".
      if (c == '=' && !attribute.name.empty()) {
        Advance();
        return Value(std::move(attribute));
      }
      if (IsHtmlWhitespace(c)) break;
      // The '/' or '>' is not consumed: the next call skips the one and stops at the other.
      if (c == '/' || c == '>') return attribute;
      attribute.name.push_back(AsciiLower(c));
      Advance();
    }
    SkipPastWhitespace();
    if (AtEnd()) return std::nullopt;
    // What follows the white space starts another attribute: "a b=c" gives "a" with an empty
    // value, then "b" with "c".
    if (Peek() != '=') return attribute;
    Advance();
    return Value(std::move(attribute));
  }

 private:
  std::optional<ScannedAttribute> Value(ScannedAttribute attribute) {
    SkipPastWhitespace();
    if (AtEnd()) return std::nullopt;
    const char first = Peek();
    if (first == '"' || first == '\'') {
      // Inside quotes '>' is ordinary text; only the same quote character ends the value.
      for (Advance(); !AtEnd(); Advance()) {
        if (Peek() == first) {
          Advance();
          return attribute;
        }
        attribute.value.push_back(AsciiLower(Peek()));
      }
      return std::nullopt;
    }
    if (first == '>') return attribute;
    for (; !AtEnd(); Advance()) {
      const char c = Peek();
      // A '/' does not end an unquoted value, so charset=gbk/> gives "gbk/".
      if (IsHtmlWhitespace(c) || c == '>') return attribute;
      attribute.value.push_back(AsciiLower(c));
    }
    return std::nullopt;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

// "Extracting a character encoding from a meta element", on the value of a
// content attribute already in lower case.
std::optional<Encoding> EncodingFromLowerMetaContent(std::string_view s) {
  size_t pos = 0;
  while (true) {
    const size_t found = s.find("charset", pos);
    if (found == std::string_view::npos) return std::nullopt;
    // Steps over the seven letters of "charset". If no '=' follows, the search resumes from here,
    // so "charset charset=gbk" still finds gbk.
    pos = found + 7;
    while (pos < s.size() && IsHtmlWhitespace(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == '=') break;
  }
  ++pos;
  while (pos < s.size() && IsHtmlWhitespace(s[pos])) ++pos;
  if (pos == s.size()) return std::nullopt;
  if (s[pos] == '"' || s[pos] == '\'') {
    const size_t close = s.find(s[pos], pos + 1);
    // An opening quote without its partner declares nothing, rather than taking the rest as the
    // label.
    if (close == std::string_view::npos) return std::nullopt;
    return EncodingForLabel(s.substr(pos + 1, close - pos - 1));
  }
  // In "text/html; charset=gbk" the word is found at 11, '=' is at 18, and the label runs from 19
  // to 22.
  size_t end = pos;
  while (end < s.size() && !IsHtmlWhitespace(s[end]) && s[end] != ';') ++end;
  return EncodingForLabel(s.substr(pos, end - pos));
}

// The attributes of a meta element, from just after "<meta": the encoding it
// declares under `which`, if any.
std::optional<Encoding> PrescanMeta(Scanner& scanner, Declarations which) {
  std::vector<ScannedAttribute> attributes;
  while (std::optional<ScannedAttribute> attribute = scanner.GetAttribute()) {
    const bool seen =
        std::any_of(attributes.begin(), attributes.end(),
                    [&](const ScannedAttribute& a) { return a.name == attribute->name; });
    // The first of several attributes with one name wins, and MetaDeclaration gets each name once,
    // as it requires.
    if (!seen) attributes.push_back(std::move(*attribute));
  }
  std::vector<Attribute> views;
  views.reserve(attributes.size());
  for (const ScannedAttribute& a : attributes) views.push_back(Attribute{a.name, a.value});
  const std::optional<Encoding> named = MetaDeclaration(views, MetaRule::kPrescan);
  if (!named) return std::nullopt;
  return MetaDeclares(*named, which);
}

// An absent attribute gives nullopt, an empty one an empty value; MetaDeclaration depends on the
// difference.
std::optional<std::string_view> Value(std::span<const Attribute> attributes,
                                      std::string_view name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

}  // namespace

bool Counts(Encoding encoding, Declarations which) {
  return which != Declarations::kLegacy ||
         (encoding != Encoding::kUtf8 && encoding != Encoding::kReplacement);
}

Encoding MetaEncoding(Encoding encoding) {
  if (encoding == Encoding::kUtf16Be || encoding == Encoding::kUtf16Le) return Encoding::kUtf8;
  if (encoding == Encoding::kXUserDefined) return Encoding::kWindows1252;
  return encoding;
}

std::optional<Encoding> MetaDeclares(Encoding named, Declarations which) {
  // The mapping comes before the filter: under kLegacy a meta naming UTF-16 becomes UTF-8 and is
  // then passed over.
  const Encoding encoding = which == Declarations::kAsWritten ? named : MetaEncoding(named);
  if (!Counts(encoding, which)) return std::nullopt;
  return encoding;
}

std::optional<Encoding> EncodingFromMetaContent(std::string_view content) {
  // Lowered first because the search for "charset" compares bytes exactly.
  return EncodingFromLowerMetaContent(AsciiLower(content));
}

std::optional<Encoding> MetaDeclaration(std::span<const Attribute> attributes, MetaRule rule) {
  if (std::optional<std::string_view> charset = Value(attributes, "charset")) {
    if (std::optional<Encoding> encoding = EncodingForLabel(*charset)) return encoding;
    if (rule == MetaRule::kPrescan) return std::nullopt;
  }
  const std::optional<std::string_view> pragma = Value(attributes, "http-equiv");
  if (!pragma || !EqualsIgnoringAsciiCase(*pragma, "content-type")) return std::nullopt;
  const std::optional<std::string_view> content = Value(attributes, "content");
  if (!content) return std::nullopt;
  return EncodingFromMetaContent(*content);
}

std::optional<Encoding> EncodingForLabel(std::string_view label) {
  label = base::Trim(label, kHtmlWhitespace);
  const std::string lower = AsciiLower(label);
  const EncodingLabel* end = kEncodingLabels + kEncodingLabelCount;
  // Relies on kEncodingLabels being sorted by label in byte order, with the labels in lower case.
  const EncodingLabel* found = std::lower_bound(
      kEncodingLabels, end, lower,
      [](const EncodingLabel& entry, const std::string& key) { return entry.label < key; });
  // lower_bound gives the first label not less than the key, which may be another label or the
  // end, so both are checked.
  if (found == end || found->label != lower) return std::nullopt;
  return found->encoding;
}

std::string_view EncodingName(Encoding encoding) {
  // The enum value is the index, so kEncodingInfo must keep the order of Encoding.
  return kEncodingInfo[static_cast<size_t>(encoding)].name;
}

std::optional<Encoding> EncodingFromBom(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return Encoding::kUtf8;
  if (bytes.starts_with("\xFE\xFF")) return Encoding::kUtf16Be;
  if (bytes.starts_with("\xFF\xFE")) return Encoding::kUtf16Le;
  return std::nullopt;
}

std::optional<Encoding> EncodingFromContentType(std::string_view content_type) {
  if (std::optional<std::string> charset = CharsetParameter(content_type)) {
    // An unknown label ends the matter; a later charset parameter is not tried.
    return EncodingForLabel(*charset);
  }
  return std::nullopt;
}

std::optional<Encoding> PrescanEncoding(std::string_view bytes, Declarations which) {
  bytes = bytes.substr(0, kPrescanLength);
  // An XML declaration in UTF-16 without a byte-order mark.
  if (bytes.starts_with(std::string_view("<\0?\0x\0", 6))) return Encoding::kUtf16Le;
  // The explicit length matters: without it the view would stop at the leading zero byte, and
  // every input starts with an empty view.
  if (bytes.starts_with(std::string_view("\0<\0?\0x", 6))) return Encoding::kUtf16Be;
  Scanner scanner(bytes);
  while (!scanner.AtEnd()) {
    const std::string_view rest = scanner.Rest();
    if (rest.starts_with("<!--")) {
      // To the '>' of the first "-->"; its dashes may be those of "<!--".
      const size_t end = rest.find("-->", 2);
      // Stops on the '>' itself, which the Advance at the foot of the loop passes. For "<!-->" the
      // match is at 2, so this moves 4.
      scanner.Advance(end == std::string_view::npos ? rest.size() : end + 2);
    } else if (StartsWithIgnoringAsciiCase(rest, "<meta") && rest.size() > 5 &&
               (IsHtmlWhitespace(rest[5]) || rest[5] == '/')) {
      // Past "<meta" and the white space or '/' after it.
      scanner.Advance(6);
      if (std::optional<Encoding> encoding = PrescanMeta(scanner, which)) return encoding;
    } else if (rest.size() > 1 && rest[0] == '<' &&
               (IsAsciiAlpha(rest[1]) ||
                (rest[1] == '/' && rest.size() > 2 && IsAsciiAlpha(rest[2])))) {
      // Another tag: step over its attributes, so that their values are not
      // read as markup.
      scanner.Advance(1);
      while (!scanner.AtEnd() && !IsHtmlWhitespace(scanner.Peek()) && scanner.Peek() != '>') {
        scanner.Advance();
      }
      // Ends on the tag's '>' or at the end of the bytes. Each attribute returned has consumed at
      // least one byte, so this terminates.
      while (scanner.GetAttribute()) {
      }
    } else if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
      scanner.Advance(1);
      scanner.SkipTo('>');
    }
    // Each branch above leaves the scanner on the last byte it dealt with or at the end, where
    // this does nothing.
    scanner.Advance();
  }
  return std::nullopt;
}

}  // namespace html
