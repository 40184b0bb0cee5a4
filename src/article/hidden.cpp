#include "article/hidden.h"

#include <string>

#include "base/ascii.h"
#include "html/tag.h"

namespace article {

namespace {

bool HoldsNoReadingText(const html::Node* element) {
  if (element->ns() != html::Namespace::kHtml) return true;  // SVG and MathML drawings
  switch (element->tag()) {
    case html::Tag::kScript:
    case html::Tag::kNoscript:
    case html::Tag::kStyle:
    case html::Tag::kTemplate:
    case html::Tag::kHead:
    case html::Tag::kTitle:
    case html::Tag::kButton:
    case html::Tag::kSelect:
    case html::Tag::kTextarea:
    case html::Tag::kInput:
    case html::Tag::kIframe:
    case html::Tag::kObject:
    case html::Tag::kEmbed:
    case html::Tag::kApplet:
    case html::Tag::kNoembed:
    case html::Tag::kNoframes:
    case html::Tag::kDatalist:
    case html::Tag::kDialog:
      return true;
    default:
      return false;
  }
}

// `text` lower-cased with white space removed, for matching CSS loosely.
std::string Squeezed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    out += base::AsciiLower(c);
  }
  return out;
}

}  // namespace

bool StyleHides(std::string_view style) {
  const std::string s = Squeezed(style);
  for (std::string_view hides : {"display:none", "visibility:hidden"}) {
    for (size_t at = s.find(hides); at != std::string::npos; at = s.find(hides, at + 1)) {
      // A whole declaration, not the tail of another property's name.
      if (at == 0 || s[at - 1] == ';' || s[at - 1] == '{' || s[at - 1] == '"') return true;
    }
  }
  return false;
}

namespace {

// A server that streams its page sends what was not ready at first later,
// in a hidden block whose id is "S:" and a hexadecimal number, and the
// page's script moves it over its placeholder ("Loading…"): it is what the
// reader sees in the end.
bool IsStreamedContent(const html::Node* node) {
  const std::string_view* id = node->attribute("id");
  if (id == nullptr || id->size() <= 2 || !id->starts_with("S:")) return false;
  for (const char c : id->substr(2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

bool MarkupHides(const html::Node* element) {
  if (element->attributes().empty()) return false;
  if (element->attribute("hidden") != nullptr && !IsStreamedContent(element)) return true;
  const std::string_view* style = element->attribute("style");
  return style != nullptr && StyleHides(*style);
}

bool IsUnseen(const html::Node* node) {
  if (node->kind() == html::NodeKind::kText) return false;
  if (!node->IsElement()) return true;
  if (HoldsNoReadingText(node)) return true;
  if (node->attributes().empty()) return false;
  if (const std::string_view* aria = node->attribute("aria-hidden")) {
    if (*aria == "true") return true;
  }
  return MarkupHides(node);
}

}  // namespace article
