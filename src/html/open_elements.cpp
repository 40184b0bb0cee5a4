#include "html/open_elements.h"

#include <algorithm>

namespace html {

void OpenElements::Count(Node* element, int delta) {
  element->open_ = delta > 0;
  if (element->ns() == Namespace::kHtml) count_[static_cast<std::size_t>(element->tag())] += delta;
}

void OpenElements::Push(Node* element) {
  stack_.push_back(element);
  Count(element, 1);
}

void OpenElements::Pop() {
  Node* node = stack_.back();
  Count(node, -1);
  stack_.pop_back();
  if (onPopOption_ && node->is(Tag::kOption)) onPopOption_(node);
}

void OpenElements::Remove(Node* element) {
  std::size_t i = IndexOf(element);
  if (i == kNotFound) return;
  Count(element, -1);
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(i));
}

void OpenElements::InsertAt(std::size_t index, Node* element) {
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(index), element);
  Count(element, 1);
}

void OpenElements::Replace(std::size_t index, Node* element) {
  Count(stack_[index], -1);
  stack_[index] = element;
  Count(element, 1);
}

std::size_t OpenElements::IndexOf(const Node* element) const {
  if (!element->open_) return kNotFound;
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i] == element) return i;
  }
  return kNotFound;
}

Node* OpenElements::Topmost(Tag tag) const {
  if (!ContainsTag(tag)) return nullptr;
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i]->is(tag)) return stack_[i];
  }
  return nullptr;
}

bool OpenElements::HasInScope(Tag tag, Scope scope) const {
  if (!ContainsTag(tag)) return false;
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const Node* node = stack_[i];
    if (node->is(tag)) return true;
    if (IsScopeBoundary(node, scope)) return false;
  }
  return false;
}

bool OpenElements::HasInScope(const Node* element, Scope scope) const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const Node* node = stack_[i];
    if (node == element) return true;
    if (IsScopeBoundary(node, scope)) return false;
  }
  return false;
}

bool OpenElements::HasHeadingInScope() const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const Node* node = stack_[i];
    if (node->ns() == Namespace::kHtml && IsHeadingTag(node->tag())) return true;
    if (IsScopeBoundary(node, Scope::kDefault)) return false;
  }
  return false;
}

void OpenElements::PopUntil(Tag tag) {
  while (!stack_.empty()) {
    bool found = stack_.back()->is(tag);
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
