#include "get_content.h"

#include <optional>
#include <vector>

#include "html/document.h"
#include "html/parser.h"
#include "util/str.h"

namespace {

// --- selectors --------------------------------------------------------------
// `dom` may be a type selector ("body", "article") or a group of them
// ("article, main"), matched by name in any namespace. Anything else does not
// parse and so matches nothing.

bool IsCssWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

std::string_view TrimCss(std::string_view s) {
  while (!s.empty() && IsCssWhitespace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsCssWhitespace(s.back())) s.remove_suffix(1);
  return s;
}

// An identifier: "-"? (name-start | "-") name-char*, without escapes.
bool IsIdentifier(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i == s.size() || !(IsNameStart(s[i]) || s[i] == '-')) return false;
  for (++i; i < s.size(); ++i) {
    if (!IsNameChar(s[i])) return false;
  }
  return true;
}

// The element names `selector` asks for, ASCII letters lower-cased; nothing
// when it does not parse.
std::optional<std::vector<std::string>> ParseTypeSelectors(std::string_view selector) {
  std::vector<std::string> names;
  while (true) {
    const size_t comma = selector.find(',');
    const std::string_view part = TrimCss(selector.substr(0, comma));
    if (!IsIdentifier(part)) return std::nullopt;
    std::string name(part);
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
    names.push_back(std::move(name));
    if (comma == std::string_view::npos) return names;
    selector.remove_prefix(comma + 1);
  }
}

bool HasName(const html::Node* node, const std::vector<std::string>& names) {
  if (!node->isElement()) return false;
  for (const std::string& name : names) {
    if (node->name() == name) return true;
  }
  return false;
}

// --- the tree ---------------------------------------------------------------

// Removes every element named `name`, whatever its namespace, with its
// subtree.
void RemoveElements(html::Document& doc, std::string_view name) {
  html::Node* root = doc.root();
  for (html::Node* node = root; node != nullptr;) {
    if (node->isElement() && node->name() == name) {
      html::Node* next = html::NextInTreeSkippingChildren(node, root);
      doc.Remove(node);
      node = next;
    } else {
      node = html::NextInTree(node, root);
    }
  }
}

void AppendText(const html::Node* element, std::string& out) {
  for (const html::Node* node = element; node != nullptr; node = html::NextInTree(node, element)) {
    if (node->kind() == html::NodeKind::kText) out.append(node->data());
  }
}

// The text of every element that `names` matches, in document order; an
// element inside another match is taken again on its own.
std::string SelectionText(const html::Document& doc, const std::vector<std::string>& names) {
  std::string text;
  const html::Node* root = doc.root();
  for (const html::Node* node = root; node != nullptr; node = html::NextInTree(node, root)) {
    if (HasName(node, names)) AppendText(node, text);
  }
  return text;
}

}  // namespace

std::string getContent(std::string_view body, std::string_view dom) {
  html::ParseOptions options;
  options.scripting = true;
  html::Document doc = html::Parse(body, options);
  RemoveElements(doc, "script");
  RemoveElements(doc, "noscript");

  const std::vector<std::string> body_only{"body"};
  std::string text;
  if (dom.empty()) {
    text = SelectionText(doc, body_only);
  } else if (std::optional<std::vector<std::string>> names = ParseTypeSelectors(dom)) {
    text = SelectionText(doc, *names);
  }
  if (text.empty()) text = SelectionText(doc, body_only);
  return util::TrimHtml(text);
}
