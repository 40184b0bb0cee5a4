/*
 * Builds and edits a parse tree whose nodes, names, texts and attribute arrays all come from one
 * bump-allocated arena owned by the Document. The Create and Clone methods take blank nodes from
 * NewNode, InsertBefore and Remove relink sibling pointers, and growth of a text or attribute list
 * moves it to new arena memory while the old copy stays readable. When the arena dies its blocks
 * pass to a thread-local cache, from which the next arena on that thread takes them. Anything that
 * points into a tree is therefore valid only while the owning Document keeps its arena.
 */
#include "html/document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace html {

namespace {

// Blocks of finished documents, kept per thread for the next parse: fresh
// memory from the system costs a page fault per 4 KB, which on a typical page
// is as much as building the tree.
class BlockCache {
 public:
  // Sixteen cached blocks of 1 MiB reach this limit exactly; a further block is freed instead of
  // kept.
  static constexpr std::size_t kMaxBytes = 16 << 20;

  ~BlockCache();

  // First fit: the block handed out may be larger than asked for, so `size` reports its real
  // length. With nothing large enough, fresh uninitialized memory of exactly `at_least` bytes is
  // made.
  std::unique_ptr<char[]> Take(std::size_t at_least, std::size_t& size) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].size >= at_least) {
        Block block = std::move(blocks_[i]);
        // The last entry fills the gap, so removal needs no shifting; the order of blocks carries
        // no meaning. If the taken block is itself the last, this moves an already emptied entry
        // onto itself, which is harmless.
        blocks_[i] = std::move(blocks_.back());
        blocks_.pop_back();
        bytes_ -= block.size;
        size = block.size;
        return std::move(block.data);
      }
    }
    size = at_least;
    return std::make_unique_for_overwrite<char[]>(at_least);
  }

  // Takes ownership either way: a block over the limit is destroyed with the parameter when the
  // function returns.
  void Give(std::unique_ptr<char[]> data, std::size_t size) {
    if (bytes_ + size > kMaxBytes) return;  // freed here
    bytes_ += size;
    blocks_.push_back({std::move(data), size});
  }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t bytes_ = 0;
};

thread_local BlockCache block_cache;

// What every new node starts as; copying it is a few wide moves, where
// zeroing a node in place compiles to a slow string instruction.
const Node kBlankNode;
// Set once the thread's cache is gone, for documents that outlive it (a
// static one destroyed at exit): their blocks are then simply freed.
thread_local bool block_cache_gone = false;

// The flag has no destructor of its own, so an Arena destroyed later on the same thread can still
// read it.
BlockCache::~BlockCache() { block_cache_gone = true; }

}  // namespace

// Bump allocation in blocks that grow with the document; freed all at once.
struct Document::Arena {
  static constexpr std::size_t kFirstBlock = std::size_t{16} * 1024;
  static constexpr std::size_t kMaxBlock = std::size_t{1024} * 1024;

  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size;
  };
  std::vector<Block> blocks;
  char* next = nullptr;
  std::size_t left = 0;
  // Size of the next block to request, doubling from 16 KiB (16, 32, 64 and so on) until it stays
  // at 1 MiB.
  std::size_t block_size = kFirstBlock;

  ~Arena() {
    if (block_cache_gone) return;
    for (Block& b : blocks) block_cache.Give(std::move(b.data), b.size);
  }

  void* Allocate(std::size_t size, std::size_t align) {
    // Bytes to skip to reach the alignment: with `next` 3 past a multiple of 8 this is (8 - 3) % 8
    // = 5, and the outer remainder turns 8 into 0 when it is already aligned.
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next) % align) % align;
    if (next == nullptr || pad + size > left) {
      // Adding `align` leaves room for the worst padding, so the request fits the new block
      // wherever that starts. A request above the usual block size gets a block of its own size.
      // What was left in the previous block is given up.
      std::size_t got = std::max(block_size, size + align);
      // The first `got` is passed by value as the minimum, the second by reference and is
      // overwritten with the real size, so `left` covers all of a larger cached block.
      std::unique_ptr<char[]> data = block_cache_gone ? std::make_unique_for_overwrite<char[]>(got)
                                                      : block_cache.Take(got, got);
      next = data.get();
      left = got;
      blocks.push_back({std::move(data), got});
      block_size = std::min(block_size * 2, kMaxBlock);
      pad = (align - reinterpret_cast<std::uintptr_t>(next) % align) % align;
    }
    char* out = next + pad;
    next = out + size;
    left -= pad + size;
    return out;
  }
};

// Linear search with an exact, case-sensitive comparison; an attribute that has a namespace is
// passed over even if its local name matches. The pointer goes into the node's attribute array,
// which AddAttribute replaces.
const std::string_view* Node::attribute(std::string_view name) const {
  for (const Attr& a : attributes()) {
    if (a.ns == AttrNamespace::kNone && a.name == name) return &a.value;
  }
  return nullptr;
}

// Goes down to the first child if allowed, otherwise to the nearest following sibling, climbing
// through parents until `root`. Testing for `root` before looking at siblings keeps the walk
// inside the subtree: skipping the children of `root` itself ends at once. A null parent ends the
// walk when `root` is not an ancestor.
template <typename N>
static N* NextIn(N* node, const Node* root, bool enter_children) {
  if (enter_children && node->FirstChild()) return node->FirstChild();
  while (node != root) {
    if (node->NextSibling()) return node->NextSibling();
    node = node->parent();
    if (node == nullptr) return nullptr;
  }
  return nullptr;
}

const Node* NextInTree(const Node* node, const Node* root) { return NextIn(node, root, true); }
Node* NextInTree(Node* node, const Node* root) { return NextIn(node, root, true); }
const Node* NextInTreeSkippingChildren(const Node* node, const Node* root) {
  return NextIn(node, root, false);
}
Node* NextInTreeSkippingChildren(Node* node, const Node* root) { return NextIn(node, root, false); }

Document::Document() : arena_(std::make_unique<Arena>()) {
  root_ = NewNode();
  // A blank node starts as an element, so the kind has to be set here.
  root_->kind_ = NodeKind::kDocument;
}

Document::~Document() = default;
Document::Document(Document&& other) noexcept
    : arena_(std::move(other.arena_)), root_(other.root_), quirks_mode_(other.quirks_mode_) {
  // The nodes stay where they are in the arena, so pointers to them remain valid and now belong to
  // the new Document. The source has no arena left, so nothing may be created in it.
  other.root_ = nullptr;
}

Document& Document::operator=(Document&& other) noexcept {
  // Replacing the arena destroys the old one, which invalidates every node this Document had
  // before.
  arena_ = std::move(other.arena_);
  root_ = other.root_;
  quirks_mode_ = other.quirks_mode_;
  other.root_ = nullptr;
  return *this;
}

void* Document::Allocate(std::size_t size, std::size_t align) {
  return arena_->Allocate(size, align);
}

// The copy has no terminating zero. Empty text takes no memory and gives a view with a null data
// pointer.
std::string_view Document::Save(std::string_view text) {
  if (text.empty()) return {};
  char* out = static_cast<char*>(Allocate(text.size(), 1));
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

Node* Document::DocumentElement() const {
  if (root_ == nullptr) return nullptr;
  for (Node* n = root_->FirstChild(); n; n = n->NextSibling()) {
    if (n->kind() == NodeKind::kElement) return n;
  }
  return nullptr;
}

Node* Document::body() const {
  Node* html = DocumentElement();
  if (html == nullptr || !html->Is(Tag::kHtml)) return nullptr;
  // Whichever of body and frameset comes first decides; a body after a frameset is not returned.
  for (Node* n = html->FirstChild(); n; n = n->NextSibling()) {
    if (n->Is(Tag::kBody)) return n;
    if (n->Is(Tag::kFrameset)) return nullptr;
  }
  return nullptr;
}

// Takes the node out of the sibling list by pointing its neighbours at each other, or the parent's
// first or last child pointer where a neighbour is missing.
void Document::Remove(Node* node) {
  Node* parent = node->parent_;
  if (parent == nullptr) return;
  (node->prev_ ? node->prev_->next_ : parent->first_child_) = node->next_;
  (node->next_ ? node->next_->prev_ : parent->last_child_) = node->prev_;
  // The node's own child pointers are kept, so the subtree stays whole and can be inserted
  // elsewhere.
  node->parent_ = node->prev_ = node->next_ = nullptr;
}

// The flag must be true exactly for nodes that will become HTML template elements:
// TemplateContent() returns the node at `this + 1`, which without it would be unrelated memory.
Node* Document::NewNode(bool with_template_content) {
  const Node* blank = &kBlankNode;
#if defined(__GNUC__)
  // Hides that the blank node is all zeros, which would turn the copy back
  // into that slow zeroing.
  asm("" : "+r"(blank));
#endif
  std::size_t count = with_template_content ? 2 : 1;
  // Both nodes come from one allocation, since two separate ones could land in different blocks
  // and would not be adjacent.
  auto* nodes = static_cast<Node*>(Allocate(sizeof(Node) * count, alignof(Node)));
  Node* node = new (nodes) Node(*blank);
  if (with_template_content) {
    // The contents node gets no parent, so a walk that starts inside it ends there and does not
    // climb to the template.
    Node* content = new (nodes + 1) Node(*blank);
    content->kind_ = NodeKind::kTemplateContent;
  }
  return node;
}

namespace {

// Copies the names and values of `attrs` into one piece of `text`, which
// holds their total size, and fills `out`.
template <typename A>
void CopyAttributes(std::span<const A> attrs, Attr* out, char* text) {
  // Names and values are laid end to end: class="a" followed by an empty id gives the 8 bytes
  // "classaid", with views of 5, 1 and 2 bytes into it. An empty value remains a default view and
  // takes no space.
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    const A& a = attrs[i];
    std::memcpy(text, a.name.data(), a.name.size());
    std::string_view name(text, a.name.size());
    text += a.name.size();
    std::string_view value;
    if (!a.value.empty()) {
      std::memcpy(text, a.value.data(), a.value.size());
      value = {text, a.value.size()};
      text += a.value.size();
    }
    if constexpr (std::is_same_v<A, Attr>) {
      out[i] = Attr{name, value, a.ns};
    } else {
      out[i] = Attr{name, value, AttrNamespace::kNone};
    }
  }
}

// Must add up exactly what CopyAttributes writes, because that function does no bounds check.
template <typename A>
std::size_t TextSize(std::span<const A> attrs) {
  std::size_t size = 0;
  for (const A& a : attrs) size += a.name.size() + a.value.size();
  return size;
}

}  // namespace

Node* Document::CreateElement(Namespace ns, Tag tag, std::string_view name,
                              std::span<const Attr> attrs) {
  // The same condition as Node::Is(Tag::kTemplate), so a template tag in another namespace gets no
  // contents node.
  Node* node = NewNode(ns == Namespace::kHtml && tag == Tag::kTemplate);
  node->ns_ = ns;
  node->tag_ = tag;
  std::string_view known = TagName(tag);
  // The static tag text is shared if it equals the name; a name that differs, for instance in
  // letter case, is copied to keep its spelling.
  node->SetName((known == name) ? known : Save(name));
  if (!attrs.empty()) {
    node->attrs_ = static_cast<Attr*>(Allocate(sizeof(Attr) * attrs.size(), alignof(Attr)));
    CopyAttributes(attrs, node->attrs_, static_cast<char*>(Allocate(TextSize(attrs), 1)));
    node->attr_count_ = static_cast<std::uint32_t>(attrs.size());
  }
  return node;
}

Node* Document::CreateHtmlElement(Tag tag, std::string_view name,
                                  std::span<const Attribute> attrs) {
  Node* node = NewNode(tag == Tag::kTemplate);
  node->tag_ = tag;
  // `name` is read only for an unknown tag. The namespace stays at its default, HTML.
  node->SetName(tag != Tag::kUnknown ? TagName(tag) : Save(name));
  if (!attrs.empty()) {
    node->attrs_ = static_cast<Attr*>(Allocate(sizeof(Attr) * attrs.size(), alignof(Attr)));
    CopyAttributes(attrs, node->attrs_, static_cast<char*>(Allocate(TextSize(attrs), 1)));
    node->attr_count_ = static_cast<std::uint32_t>(attrs.size());
  }
  return node;
}

Node* Document::CloneElement(const Node* element) {
  // Names and attributes of this document's nodes never change in place
  // (AddAttribute makes a new array), so the clone shares them.
  Node* node = NewNode(element->Is(Tag::kTemplate));
  // Tree links and the two list flags are not copied: the clone starts detached and in neither
  // list.
  node->ns_ = element->ns_;
  node->tag_ = element->tag_;
  node->chars_ = element->chars_;
  node->size_ = element->size_;
  node->attrs_ = element->attrs_;
  node->attr_count_ = element->attr_count_;
  return node;
}

Node* Document::CreateText(std::string_view text) {
  Node* node = NewNode();
  node->kind_ = NodeKind::kText;
  // The blank node has capacity 0, so this allocates exactly the text's length; empty text leaves
  // the node without memory.
  AppendText(node, text);
  return node;
}

Node* Document::CloneCharacterData(const Node* node) {
  Node* copy = NewNode();
  copy->kind_ = node->kind_;
  copy->chars_ = node->chars_;
  copy->size_ = node->size_;
  // No capacity of its own: the first append moves the copy to new memory,
  // and appends to the original write past what the copy sees.
  copy->text_capacity_ = 0;
  return copy;
}

Node* Document::CreateComment(std::string_view text) {
  Node* node = CreateText(text);
  // Text and comment nodes store their characters alike, so changing the kind is enough.
  node->kind_ = NodeKind::kComment;
  return node;
}

Node* Document::CreateDoctype(std::string_view name, std::string_view public_id,
                              std::string_view system_id) {
  Node* node = NewNode();
  node->kind_ = NodeKind::kDoctype;
  node->SetName(Save(name));
  // The count stays 0, so attributes() is empty for a doctype; PublicId() and SystemId() read the
  // two entries by position.
  node->attrs_ = static_cast<Attr*>(Allocate(2 * sizeof(Attr), alignof(Attr)));
  node->attrs_[0] = Attr{{}, Save(public_id), AttrNamespace::kNone};
  node->attrs_[1] = Attr{{}, Save(system_id), AttrNamespace::kNone};
  return node;
}

void Document::Append(Node* parent, Node* node) { InsertBefore(parent, node, nullptr); }

// `node` must be detached, as its old neighbours are not updated. Its previous sibling is read
// before the last two statements overwrite that link, so their order matters.
void Document::InsertBefore(Node* parent, Node* node, Node* before) {
  node->parent_ = parent;
  node->next_ = before;
  node->prev_ = before ? before->prev_ : parent->last_child_;
  (node->prev_ ? node->prev_->next_ : parent->first_child_) = node;
  (before ? before->prev_ : parent->last_child_) = node;
}

void Document::AppendText(Node* text, std::string_view more) {
  if (more.empty()) return;
  std::size_t need = std::size_t{text->size_} + more.size();
  if (need > text->text_capacity_) {
    // Doubling keeps repeated appends to one node linear overall.
    std::size_t capacity = std::max<std::size_t>(need, std::size_t{text->text_capacity_} * 2);
    char* grown = static_cast<char*>(Allocate(capacity, 1));
    if (text->size_) std::memcpy(grown, text->chars_, text->size_);
    text->chars_ = grown;
    text->text_capacity_ = static_cast<std::uint32_t>(capacity);
  }
  // With capacity, chars_ is this node's own arena memory.
  std::memcpy(const_cast<char*>(text->chars_) + text->size_, more.data(), more.size());
  text->size_ = static_cast<std::uint32_t>(need);
}

// Each call copies the whole array and leaves the old one in the arena, where clones of the
// element may still use it.
void Document::AddAttribute(Node* element, const Attr& attr) {
  Attr* grown =
      static_cast<Attr*>(Allocate(sizeof(Attr) * (element->attr_count_ + 1), alignof(Attr)));
  std::copy(element->attrs_, element->attrs_ + element->attr_count_, grown);
  grown[element->attr_count_] = Attr{Save(attr.name), Save(attr.value), attr.ns};
  element->attrs_ = grown;
  ++element->attr_count_;
}

}  // namespace html
