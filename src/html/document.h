// The document tree that one parse builds.
//
// A Document owns every node of one parse in an arena: nodes, names, texts and
// attributes live exactly as long as the Document and are freed all at once
// (no per-node destructor, no recursion, however deep the tree). Node pointers
// stay valid until the Document is destroyed, even for removed nodes. The
// arena's blocks go back to a per-thread cache (at most 16 MB) that the next
// Document on that thread takes them from.
//
// Reading the tree:
//   const html::Node* body = doc.body();           // nullptr in a frameset document
//   for (const html::Node* n = body; n; n = html::NextInTree(n, body)) {
//     if (n->kind() == html::NodeKind::kText) out += n->data();
//   }
// NextInTree walks a subtree in document order without recursion; the
// SkipChildren variant steps over a node's descendants.
//
// Changing the tree: Document::Remove(node) detaches a node with its whole
// subtree from its parent in constant time. The tree builder uses the other
// editing operations (Create*, Append, InsertBefore).
//
// Template elements keep their children in a separate fragment node
// (TemplateContent()), as in the DOM; NextInTree does not enter it.
#ifndef NEWSBRIEF_HTML_DOCUMENT_H_
#define NEWSBRIEF_HTML_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "html/tag.h"
#include "html/token.h"

namespace html {

class ActiveFormatting;
class OpenElements;

enum class NodeKind : std::uint8_t {
  kDocument,
  kDoctype,
  kElement,
  kText,
  kComment,
  kTemplateContent,  // the fragment that holds a template element's children
};

enum class Namespace : std::uint8_t { kHtml, kSvg, kMathml };

// Namespace of an attribute; only attributes of foreign elements have one.
enum class AttrNamespace : std::uint8_t { kNone, kXlink, kXml, kXmlns };

enum class QuirksMode : std::uint8_t { kNoQuirks, kQuirks, kLimitedQuirks };

struct Attr {
  std::string_view name;  // local name (lower case, or as adjusted for SVG/MathML)
  std::string_view value;
  AttrNamespace ns = AttrNamespace::kNone;
};

class Node {
 public:
  NodeKind kind() const { return kind_; }

  Node* parent() const { return parent_; }
  Node* FirstChild() const { return first_child_; }
  Node* LastChild() const { return last_child_; }
  Node* NextSibling() const { return next_; }
  Node* PreviousSibling() const { return prev_; }

  // Elements. name() is the local name: lower case for HTML elements, with
  // the standard's case adjustments for SVG ("foreignObject"). tag() is the
  // interned name (kUnknown when not listed in tag.h), whatever the namespace.
  bool IsElement() const { return kind_ == NodeKind::kElement; }
  Namespace ns() const { return ns_; }
  Tag tag() const { return tag_; }
  // True for an HTML element with this tag.
  bool Is(Tag tag) const {
    return kind_ == NodeKind::kElement && tag_ == tag && ns_ == Namespace::kHtml;
  }
  std::span<const Attr> attributes() const { return {attrs_, attr_count_}; }
  // The value of the attribute without namespace named `name`, or nullptr.
  const std::string_view* attribute(std::string_view name) const;
  // A template element's contents; nullptr for other nodes.
  Node* TemplateContent() const {
    // Made together with the template, it is the node right after it.
    return Is(Tag::kTemplate) ? const_cast<Node*>(this + 1) : nullptr;
  }

  // Text and comment nodes: their text.
  std::string_view data() const {
    return IsCharacterData() ? std::string_view(chars_, size_) : std::string_view();
  }

  // Doctype nodes: name() above, and the identifiers ("" when missing).
  std::string_view PublicId() const { return IsDoctype() ? attrs_[0].value : std::string_view(); }
  std::string_view SystemId() const { return IsDoctype() ? attrs_[1].value : std::string_view(); }
  std::string_view name() const {
    return IsCharacterData() ? std::string_view() : std::string_view(chars_, size_);
  }

 private:
  friend class Document;
  friend class ActiveFormatting;
  friend class OpenElements;

  bool IsDoctype() const { return kind_ == NodeKind::kDoctype && attrs_ != nullptr; }
  bool IsCharacterData() const { return kind_ == NodeKind::kText || kind_ == NodeKind::kComment; }
  void SetName(std::string_view name) {
    chars_ = name.data();
    size_ = static_cast<std::uint32_t>(name.size());
  }

  // Packed into 72 bytes: a page can make tens of millions of nodes.
  NodeKind kind_ = NodeKind::kElement;
  Namespace ns_ = Namespace::kHtml;
  Tag tag_ = Tag::kUnknown;
  bool in_formatting_list_ : 1 = false;  // kept by ActiveFormatting for fast lookups
  bool open_ : 1 = false;                // on the stack of open elements; kept by OpenElements
  std::uint32_t attr_count_ = 0;
  std::uint32_t size_ = 0;           // of the name, or of the text
  std::uint32_t text_capacity_ = 0;  // text nodes: what chars_ can hold
  Node* parent_ = nullptr;
  Node* first_child_ = nullptr;
  Node* last_child_ = nullptr;
  Node* prev_ = nullptr;
  Node* next_ = nullptr;
  // The name of an element or doctype, or the text of a text or comment.
  const char* chars_ = nullptr;
  Attr* attrs_ = nullptr;  // a doctype keeps its two identifiers here, uncounted
};

static_assert(sizeof(void*) != 8 || sizeof(Node) == 72);

// The node after `node` in document order within the subtree of `root`, or
// nullptr at its end.
const Node* NextInTree(const Node* node, const Node* root);
Node* NextInTree(Node* node, const Node* root);
// The same, but stepping over the descendants of `node`.
const Node* NextInTreeSkippingChildren(const Node* node, const Node* root);
Node* NextInTreeSkippingChildren(Node* node, const Node* root);

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The document node: its children are the doctype, comments and the html
  // element. A moved-from Document has none (nullptr) and holds nothing.
  Node* root() const { return root_; }
  // The root's html element, or nullptr.
  Node* DocumentElement() const;
  // The html element's first body child (an HTML "body" element), or nullptr,
  // as in a frameset document.
  Node* body() const;

  QuirksMode quirks_mode() const { return quirks_mode_; }
  void set_quirks_mode(QuirksMode mode) { quirks_mode_ = mode; }

  // Detaches `node` and its subtree from its parent (nothing if it has none).
  void Remove(Node* node);

  // --- Building (used by the tree builder) ---------------------------------
  // Names, texts and attributes are copied into the arena unless they are
  // static (the text of TagName()).
  Node* CreateElement(Namespace ns, Tag tag, std::string_view name, std::span<const Attr> attrs);
  // An HTML element straight from a start tag's name and attributes.
  Node* CreateHtmlElement(Tag tag, std::string_view name, std::span<const Attribute> attrs);
  // An element of this document with the same namespace, name and
  // attributes as `element`, and no children.
  Node* CloneElement(const Node* element);
  Node* CreateText(std::string_view text);
  // A text or comment node with the text of `node`, shared until either of
  // them grows.
  Node* CloneCharacterData(const Node* node);
  Node* CreateComment(std::string_view text);
  Node* CreateDoctype(std::string_view name, std::string_view public_id,
                      std::string_view system_id);
  // Adds `node` (detached) as the last child of `parent`.
  void Append(Node* parent, Node* node);
  // Adds `node` (detached) before `before`, a child of `parent`; appends when
  // `before` is nullptr.
  void InsertBefore(Node* parent, Node* node, Node* before);
  // Appends text to a text node.
  void AppendText(Node* text, std::string_view more);
  // Adds an attribute to an element (the caller checks that it is new).
  void AddAttribute(Node* element, const Attr& attr);
  // Copies a string into the arena.
  std::string_view Save(std::string_view text);

 private:
  struct Arena;
  void* Allocate(std::size_t size, std::size_t align);
  // A blank node; for a template element, followed by its contents node.
  Node* NewNode(bool with_template_content = false);

  std::unique_ptr<Arena> arena_;
  Node* root_ = nullptr;
  QuirksMode quirks_mode_ = QuirksMode::kNoQuirks;
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_DOCUMENT_H_
