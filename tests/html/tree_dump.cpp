#include "tree_dump.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void Indent(std::string& out, std::size_t depth) {
  out += "| ";
  out.append(2 * depth, ' ');
}

std::string_view AttrPrefix(html::AttrNamespace ns) {
  switch (ns) {
    case html::AttrNamespace::kXlink:
      return "xlink ";
    case html::AttrNamespace::kXml:
      return "xml ";
    case html::AttrNamespace::kXmlns:
      return "xmlns ";
    case html::AttrNamespace::kNone:
      break;
  }
  return "";
}

void DumpElement(std::string& out, const html::Node* e, std::size_t depth) {
  Indent(out, depth);
  out += '<';
  if (e->ns() == html::Namespace::kSvg) out += "svg ";
  if (e->ns() == html::Namespace::kMathml) out += "math ";
  out += e->name();
  out += ">\n";
  std::vector<std::pair<std::string, std::string_view>> attrs;
  for (const html::Attr& a : e->attributes()) {
    attrs.emplace_back(std::string(AttrPrefix(a.ns)) + std::string(a.name), a.value);
  }
  std::sort(attrs.begin(), attrs.end());
  for (const auto& [name, value] : attrs) {
    Indent(out, depth + 1);
    out += name;
    out += "=\"";
    out += value;
    out += "\"\n";
  }
}

void DumpNode(std::string& out, const html::Node* n, std::size_t depth) {
  switch (n->kind()) {
    case html::NodeKind::kElement:
      DumpElement(out, n, depth);
      break;
    case html::NodeKind::kText:
      Indent(out, depth);
      out += '"';
      out += n->data();
      out += "\"\n";
      break;
    case html::NodeKind::kComment:
      Indent(out, depth);
      out += "<!-- ";
      out += n->data();
      out += " -->\n";
      break;
    case html::NodeKind::kDoctype:
      Indent(out, depth);
      out += "<!DOCTYPE ";
      out += n->name();
      if (!n->PublicId().empty() || !n->SystemId().empty()) {
        out += " \"";
        out += n->PublicId();
        out += "\" \"";
        out += n->SystemId();
        out += '"';
      }
      out += ">\n";
      break;
    case html::NodeKind::kTemplateContent:
      Indent(out, depth);
      out += "content\n";
      break;
    case html::NodeKind::kDocument:
      break;
  }
}

}  // namespace

std::string DumpTree(const html::Node* root) {
  std::string out;
  // Each frame: the next node to print at a depth. Template contents are
  // entered as an extra level under their element.
  struct Frame {
    const html::Node* next;
    std::size_t depth;
  };
  std::vector<Frame> stack;
  if (root->FirstChild()) stack.push_back({root->FirstChild(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const html::Node* node = top.next;
    std::size_t depth = top.depth;
    if (node == nullptr) {
      stack.pop_back();
      continue;
    }
    top.next = node->NextSibling();
    DumpNode(out, node, depth);
    if (const html::Node* content = node->TemplateContent()) {
      Indent(out, depth + 1);
      out += "content\n";
      if (node->FirstChild()) stack.push_back({node->FirstChild(), depth + 1});
      if (content->FirstChild()) stack.push_back({content->FirstChild(), depth + 2});
    } else if (node->FirstChild()) {
      stack.push_back({node->FirstChild(), depth + 1});
    }
  }
  return out;
}
