#include "page_text/get_content.h"

#include <time.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "article/article_text.h"
#include "article/visible_text.h"
#include "base/ascii.h"
#include "html/decode.h"
#include "html/document.h"
#include "html/parser.h"
#include "html/tag.h"
#include "model/content_threshold.h"
#include "page_text/plain_text.h"
#include "util/trim_html.h"

namespace {

// --- selectors --------------------------------------------------------------
// `dom` may be a type selector ("body", "article") or a group of them
// ("article, main"), matched by name in any namespace. Anything else does not
// parse and so matches nothing.

// One name of a selector, with its interned tag to compare first.
struct TypeSelector {
  std::string name;
  html::Tag tag;
};

constexpr std::string_view kCssWhitespace = " \t\n\r\f";

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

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
std::optional<std::vector<TypeSelector>> ParseTypeSelectors(std::string_view selector) {
  std::vector<TypeSelector> names;
  while (true) {
    const size_t comma = selector.find(',');
    const std::string_view part = base::Trim(selector.substr(0, comma), kCssWhitespace);
    if (!IsIdentifier(part)) return std::nullopt;
    std::string name = base::AsciiLower(part);
    const html::Tag tag = html::LookupTag(name);
    names.push_back(TypeSelector{std::move(name), tag});
    if (comma == std::string_view::npos) return names;
    selector.remove_prefix(comma + 1);
  }
}

bool HasName(const html::Node* node, const std::vector<TypeSelector>& selectors) {
  if (!node->IsElement()) return false;
  for (const TypeSelector& s : selectors) {
    if (node->tag() == s.tag && node->name() == s.name) return true;
  }
  return false;
}

// --- the tree ---------------------------------------------------------------
// Script and noscript elements (any namespace) are stepped over with their
// subtrees wherever the walks go: the tree is discarded after one call, so
// this gives exactly the text that removing them first would, without a
// pass of its own.

bool IsRemoved(const html::Node* node) {
  return node->IsElement() &&
         (node->tag() == html::Tag::kScript || node->tag() == html::Tag::kNoscript);
}

// A node's children as the walks see them: a template's are its contents.
const html::Node* FirstChildOf(const html::Node* node) {
  const html::Node* content = node->TemplateContent();
  return content != nullptr ? content->FirstChild() : node->FirstChild();
}

// Visits `root`'s subtree in document order without recursion, entering
// template contents. `visit` returns whether to enter the node's children.
template <typename Visit>
void Walk(const html::Node* root, Visit visit) {
  // The templates entered, innermost last: their contents' top nodes have
  // the contents fragment, not the template, as parent.
  std::vector<const html::Node*> templates;
  const html::Node* node = root;
  while (true) {
    if (visit(node)) {
      if (const html::Node* child = FirstChildOf(node)) {
        if (node->TemplateContent() != nullptr) templates.push_back(node);
        node = child;
        continue;
      }
    }
    while (node != root && node->NextSibling() == nullptr) {
      node = node->parent();
      if (node->kind() == html::NodeKind::kTemplateContent) {
        node = templates.back();
        templates.pop_back();
      }
    }
    if (node == root) return;
    node = node->NextSibling();
  }
}

// Appends the text of `element`'s subtree and, when `matches` is given,
// collects the elements inside it that `selectors` match, in document order.
void AppendText(const html::Node* element, std::string& out,
                const std::vector<TypeSelector>* selectors = nullptr,
                std::vector<const html::Node*>* matches = nullptr) {
  Walk(element, [&](const html::Node* node) {
    if (node->kind() == html::NodeKind::kText) {
      out.append(node->data());
      return false;
    }
    if (IsRemoved(node)) return false;
    if (matches != nullptr && node != element && HasName(node, *selectors)) {
      matches->push_back(node);
    }
    return true;
  });
}

// The text of every element that `selectors` match, in document order; an
// element inside another match is taken again on its own, after it. One walk
// of the document when matches do not nest.
std::string SelectionText(const html::Document& doc, const std::vector<TypeSelector>& selectors) {
  std::string text;
  std::vector<const html::Node*> nested;
  Walk(doc.root(), [&](const html::Node* node) {
    if (IsRemoved(node)) return false;
    if (!HasName(node, selectors)) return true;
    nested.clear();
    AppendText(node, text, &selectors, &nested);
    for (const html::Node* inner : nested) AppendText(inner, text);
    return false;
  });
  return text;
}

}  // namespace

namespace {

// --- article mode's time ------------------------------------------------------

// The clocks the page-text limits run on, read at the call's start.
class Clocks {
 public:
  Clocks() : wall_start_(std::chrono::steady_clock::now()), cpu_start_(CpuNow()) {}
  std::chrono::nanoseconds Wall() const { return std::chrono::steady_clock::now() - wall_start_; }
  std::chrono::nanoseconds Cpu() const { return CpuNow() - cpu_start_; }

 private:
  static std::chrono::nanoseconds CpuNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  std::chrono::steady_clock::time_point wall_start_;
  std::chrono::nanoseconds cpu_start_;
};

// When the article search must give way to the visible text, so that the
// page ends within `time` wherever body mode would: it leaves half the
// parse's time for the visible text, a walk of the tree that costs a small
// part of the parse.
std::function<bool()> GiveUpAt(const PageTextTime& time, const Clocks& clocks) {
  if (time.wall.count() <= 0 && time.cpu.count() <= 0) return {};
  const std::chrono::nanoseconds wall_parse = clocks.Wall();
  const std::chrono::nanoseconds cpu_parse = clocks.Cpu();
  return [&time, &clocks, wall_parse, cpu_parse] {
    return (time.wall.count() > 0 && clocks.Wall() + wall_parse / 2 >= time.wall) ||
           (time.cpu.count() > 0 && clocks.Cpu() + cpu_parse / 2 >= time.cpu);
  };
}

}  // namespace

std::string getContent(std::string_view body, std::string_view dom, std::string_view content_type,
                       PageTextMode mode, const PageTextTime& time) {
  if (IsPlainText(content_type)) return PlainText(body, content_type);
  const Clocks clocks;
  const std::optional<std::string> decoded = html::PageToUtf8(body, content_type);
  if (decoded) body = *decoded;
  std::string text;
  std::string article;
  std::string visible;
  {
    html::ParseOptions options;
    options.scripting = true;
    const html::Document doc = html::Parse(body, options);
    if (mode == PageTextMode::kArticle) {
      if (article::MayHoldArticle(body)) {
        article = article::SeekArticle(doc, GiveUpAt(time, clocks), kContentThreshold).text;
      }
      // Without an article long enough to brief, the page is what a reader
      // sees of it.
      if (article.size() < kContentThreshold) visible = article::VisibleText(doc.body());
    }
    // The plain body text is only taken when it is the result or may be.
    if (mode == PageTextMode::kBody ||
        (article.size() < kContentThreshold && visible.size() < kContentThreshold)) {
      const std::vector<TypeSelector> body_only{TypeSelector{"body", html::Tag::kBody}};
      if (dom.empty()) {
        text = SelectionText(doc, body_only);
      } else if (std::optional<std::vector<TypeSelector>> names = ParseTypeSelectors(dom)) {
        text = SelectionText(doc, *names);
      }
      if (text.empty()) text = SelectionText(doc, body_only);
    }
  }  // the tree goes before the cleaned copy is made
  if (mode == PageTextMode::kBody) return util::TrimHtml(text);
  if (article.size() >= kContentThreshold) return article;
  if (visible.size() >= kContentThreshold) return visible;
  // Text no reader sees is still better than none when it is enough to
  // brief: a record that body mode briefs is never lost to article mode.
  std::string body_text = util::TrimHtml(text);
  if (body_text.size() >= kContentThreshold) return body_text;
  if (!article.empty()) return article;
  return visible.empty() ? body_text : visible;
}
