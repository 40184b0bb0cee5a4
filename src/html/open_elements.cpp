/*
 * Keeps the stack of open elements together with lists of stack positions, so that scope questions
 * compare two numbers instead of walking the stack. NoteTop and ForgetTop update the lists as
 * elements come and go at the top, and positions rise within each list, so its last entry is the
 * topmost match. Changes in the middle shift positions and therefore rebuild everything through
 * Reindex. Each element's open_ flag mirrors its presence on the stack.
 */
#include "html/open_elements.h"

#include <algorithm>

#include "html/ascii.h"

namespace html {
namespace {

// Hashes the name in lower case so that lookups work whatever the case. Different names may share
// a hash, so users must still compare the names themselves.
std::uint64_t LowerNameHash(std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : name) h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ULL;
  return h;
}

}  // namespace
// Expects the element to be on the stack already, as its position is the size minus one. Only HTML
// elements enter positions_, so lookups by tag do not find foreign ones.
void OpenElements::NoteTop() {
  Node* element = stack_.back();
  auto at = static_cast<std::uint32_t>(stack_.size() - 1);
  element->open_ = true;
  if (element->ns() == Namespace::kHtml) {
    positions_[Index(element->tag())].push_back(at);
    htmls_.push_back(at);
  }
  std::uint8_t roles = StackRoles(element);
  if (roles == 0) return;
  if (roles & kRoleSpecial) specials_.push_back(at);
  if (roles & kRoleListItemStop) list_item_stops_.push_back(at);
  if (roles & kRoleByName) {
    std::uint64_t hash = LowerNameHash(element->name());
    by_name_[hash].push_back(at);
    // Counts names by the low eight bits of their hash, so a hash ending in 0x34 uses slot 0x34.
    // ForgetTop must lower the same slot.
    ++by_name_counts_[hash & 0xFF];
  }
  for (std::size_t s = 0; s < kIndexedScopes; ++s) {
    if (roles & (1u << s)) boundaries_[s].push_back(at);
  }
}

// Must run before the element leaves stack_, and relies on StackRoles giving the same roles as
// when the element was noted; otherwise the wrong list would lose an entry.
void OpenElements::ForgetTop() {
  Node* element = stack_.back();
  element->open_ = false;
  if (element->ns() == Namespace::kHtml) {
    positions_[Index(element->tag())].pop_back();
    htmls_.pop_back();
  }
  // NoteTop put the top's position last in exactly these lists.
  std::uint8_t roles = StackRoles(element);
  if (roles == 0) return;
  if (roles & kRoleSpecial) specials_.pop_back();
  if (roles & kRoleListItemStop) list_item_stops_.pop_back();
  if (roles & kRoleByName) {
    std::uint64_t hash = LowerNameHash(element->name());
    --by_name_counts_[hash & 0xFF];
    auto it = by_name_.find(hash);
    it->second.pop_back();
    if (it->second.empty()) by_name_.erase(it);
  }
  for (std::size_t s = 0; s < kIndexedScopes; ++s) {
    if (roles & (1u << s)) boundaries_[s].pop_back();
  }
}

void OpenElements::Reindex() {
  for (auto& p : positions_) p.clear();
  for (auto& b : boundaries_) b.clear();
  specials_.clear();
  list_item_stops_.clear();
  htmls_.clear();
  by_name_.clear();
  by_name_counts_.fill(0);
  // The stack is emptied and refilled one element at a time because NoteTop takes each position
  // from the current size.
  std::vector<Node*> all;
  all.swap(stack_);
  for (Node* element : all) {
    stack_.push_back(element);
    NoteTop();
  }
}

void OpenElements::Push(Node* element) {
  stack_.push_back(element);
  NoteTop();
}

void OpenElements::Pop() {
  Node* node = stack_.back();
  ForgetTop();
  stack_.pop_back();
  // The callback runs after the element is off the stack and its lists. Remove and RemoveAll do
  // not call it.
  if (on_pop_option_ && node->Is(Tag::kOption)) on_pop_option_(node);
}

void OpenElements::Remove(Node* element) {
  std::size_t i = IndexOf(element);
  if (i == kNotFound) return;
  if (i + 1 == stack_.size()) {
    ForgetTop();
    stack_.pop_back();
    return;
  }
  element->open_ = false;
  // Erasing index 2 of five elements moves 3 to 2 and 4 to 3, so every stored position above the
  // gap is stale until Reindex.
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex();
}

void OpenElements::InsertAt(std::size_t index, Node* element) {
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(index), element);
  Reindex();
}

void OpenElements::Replace(std::size_t index, Node* element) {
  Node* old = stack_[index];
  old->open_ = false;
  stack_[index] = element;
  element->open_ = true;
  // The position lists hold positions only, so an element of the same kind
  // (a clone, as the adoption agency makes) takes over its entries.
  if (old->ns() != element->ns() || old->tag() != element->tag() ||
      old->name() != element->name()) {
    Reindex();
  }
}

void OpenElements::RemoveAll(const std::vector<Node*>& elements) {
  if (elements.empty()) return;
  // Clearing the flags first lets a single pass over the stack drop all the elements, without
  // searching for each.
  for (Node* e : elements) e->open_ = false;
  std::erase_if(stack_, [](const Node* e) { return !e->open_; });
  Reindex();
}

std::size_t OpenElements::IndexOf(const Node* element) const {
  // The flag answers for elements that are not open without a scan. For the rest the search starts
  // at the top.
  if (!element->open_) return kNotFound;
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i] == element) return i;
  }
  return kNotFound;
}

std::size_t OpenElements::TopmostIndex(Tag tag) const {
  const auto& p = positions_[Index(tag)];
  return p.empty() ? kNotFound : p.back();
}

long OpenElements::TopBoundary(Scope scope) const {
  const auto& b = boundaries_[static_cast<std::size_t>(scope)];
  // With no boundary open, -1 lies below every position, so any match counts as in scope.
  return b.empty() ? -1 : static_cast<long>(b.back());
}

bool OpenElements::HasInScope(Tag tag, Scope scope) const {
  const auto& p = positions_[Index(tag)];
  if (p.empty()) return false;
  // Equality counts, so an element that is itself a boundary is in its own scope. A match at 3
  // with a boundary at 5 is hidden.
  return static_cast<long>(p.back()) >= TopBoundary(scope);
}

bool OpenElements::HasInScope(const Node* element, Scope scope) const {
  std::size_t i = IndexOf(element);
  if (i == kNotFound) return false;
  return static_cast<long>(i) >= TopBoundary(scope);
}

bool OpenElements::HasHeadingInScope() const {
  long boundary = TopBoundary(Scope::kDefault);
  for (Tag h : {Tag::kH1, Tag::kH2, Tag::kH3, Tag::kH4, Tag::kH5, Tag::kH6}) {
    std::size_t at = TopmostIndex(h);
    if (at != kNotFound && static_cast<long>(at) >= boundary) return true;
  }
  return false;
}

// Finds the element an end tag closes, unless a special element lies above it. With the topmost
// special at 2, a match at 3 is returned and one at 1 gives null. Unknown tags are looked up by
// name hash, from the top down.
Node* OpenElements::FindForAnyOtherEndTag(Tag tag, std::string_view name) const {
  long top_special = specials_.empty() ? -1 : static_cast<long>(specials_.back());
  if (tag != Tag::kUnknown) {
    std::size_t at = TopmostIndex(tag);
    return at != kNotFound && static_cast<long>(at) >= top_special ? stack_[at] : nullptr;
  }
  std::uint64_t hash = LowerNameHash(name);
  if (!MayHaveName(hash)) return nullptr;
  auto it = by_name_.find(hash);
  if (it == by_name_.end()) return nullptr;
  for (auto p = it->second.rbegin(); p != it->second.rend(); ++p) {
    if (static_cast<long>(*p) < top_special) return nullptr;
    Node* node = stack_[*p];
    if (node->ns() == Namespace::kHtml && node->name() == name) return node;
  }
  return nullptr;
}

Node* OpenElements::FindListItemToClose(bool definition) const {
  std::size_t at = TopmostIndex(Tag::kLi);
  if (definition) {
    std::size_t dd = TopmostIndex(Tag::kDd);
    std::size_t dt = TopmostIndex(Tag::kDt);
    // The higher of dd and dt wins. The not-found cases are sorted out first, so that value never
    // reaches std::max.
    at = dd == kNotFound ? dt : (dt == kNotFound ? dd : std::max(dd, dt));
  }
  if (at == kNotFound) return nullptr;
  long stop = list_item_stops_.empty() ? -1 : static_cast<long>(list_item_stops_.back());
  return static_cast<long>(at) >= stop ? stack_[at] : nullptr;
}

Node* OpenElements::FindForForeignEndTag(std::string_view lower_name) const {
  long top_html = htmls_.empty() ? -1 : static_cast<long>(htmls_.back());
  std::uint64_t hash = LowerNameHash(lower_name);
  if (!MayHaveName(hash)) return nullptr;
  auto it = by_name_.find(hash);
  if (it == by_name_.end()) return nullptr;
  for (auto p = it->second.rbegin(); p != it->second.rend(); ++p) {
    // The search covers only foreign elements above the topmost HTML element: with html, body,
    // svg, g open, it stops below position 1.
    if (static_cast<long>(*p) < top_html) return nullptr;
    Node* node = stack_[*p];
    if (node->ns() != Namespace::kHtml && EqualsIgnoringAsciiCase(node->name(), lower_name)) {
      return node;
    }
  }
  return nullptr;
}

// Pops the match too, and empties the stack if there is none, so callers that cannot be sure of a
// match check first.
void OpenElements::PopUntil(Tag tag) {
  while (!stack_.empty()) {
    bool found = stack_.back()->Is(tag);
    Pop();
    if (found) return;
  }
}

void OpenElements::PopUntil(const Node* element) {
  while (!stack_.empty()) {
    bool found = stack_.back() == element;
    Pop();
    if (found) return;
  }
}

// Unlike PopUntil, this leaves the match in place and never pops the bottom element, even when
// nothing matches.
void OpenElements::PopUntilCurrentIsOneOf(std::initializer_list<Tag> tags) {
  while (stack_.size() > 1) {
    const Node* node = stack_.back();
    if (node->ns() == Namespace::kHtml &&
        std::find(tags.begin(), tags.end(), node->tag()) != tags.end()) {
      return;
    }
    Pop();
  }
}

}  // namespace html
