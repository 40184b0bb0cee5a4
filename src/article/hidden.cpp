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
// `out` has room for text.size() bytes; returns the length written.
size_t Squeeze(std::string_view text, char* out) {
  size_t n = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    out[n++] = base::AsciiLower(c);
  }
  return n;
}

}  // namespace

bool StyleHides(std::string_view style) {
  // Most inline styles are short: squeezed on the stack, not the heap.
  char small[256];
  std::string large;
  char* room = small;
  if (style.size() > sizeof small) {
    large.resize(style.size());
    room = large.data();
  }
  const std::string_view s(room, Squeeze(style, room));
  for (std::string_view hides : {"display:none", "visibility:hidden"}) {
    for (size_t at = s.find(hides); at != std::string_view::npos; at = s.find(hides, at + 1)) {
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

namespace {

// What the markup says of an element's visibility, read in one pass over
// its attributes.
struct Visibility {
  bool hidden = false;       // the hidden attribute
  bool aria_hidden = false;  // aria-hidden="true"
  const std::string_view* style = nullptr;
  bool labelled = false;  // aria-labelledby: names what heads or opens it
  bool dialog = false;    // role="dialog" or "alertdialog": a pop-up, not a fold
};

Visibility VisibilityOf(const html::Node* element) {
  Visibility v;
  for (const html::Attr& a : element->attributes()) {
    if (a.ns != html::AttrNamespace::kNone) continue;
    if (a.name == "hidden") {
      v.hidden = true;
    } else if (a.name == "style") {
      v.style = &a.value;
    } else if (a.name == "aria-hidden") {
      v.aria_hidden = a.value == "true";
    } else if (a.name == "aria-labelledby") {
      v.labelled = true;
    } else if (a.name == "role") {
      v.dialog = a.value == "dialog" || a.value == "alertdialog";
    }
  }
  return v;
}

bool Hides(const html::Node* element, const Visibility& v) {
  if (v.hidden && !IsStreamedContent(element)) return true;
  return v.style != nullptr && StyleHides(*v.style);
}

}  // namespace

bool MarkupHides(const html::Node* element) {
  if (element->attributes().empty()) return false;
  return Hides(element, VisibilityOf(element));
}

bool IsUnseen(const html::Node* node) {
  if (node->kind() == html::NodeKind::kText) return false;
  if (!node->IsElement()) return true;
  if (HoldsNoReadingText(node)) return true;
  if (node->attributes().empty()) return false;
  const Visibility v = VisibilityOf(node);
  if (v.aria_hidden) return true;
  // A folded panel: an accordion's answer or a tab's page, opened by the
  // heading or tab its aria-labelledby names. What is in it is the page's
  // own text, waiting for a click; a pop-up dialog is not.
  const bool folded_panel = v.labelled && !v.dialog;
  return !folded_panel && Hides(node, v);
}

}  // namespace article
