// The stack of open elements, with the standard's queries on it.
//
// Index 0 is the bottom (the html element); current() is the top. Besides
// the elements, the stack keeps the positions of the open HTML elements of
// each tag and of the boundaries of each kind of scope, so that "has an
// element in scope" compares two positions instead of walking a deep stack.
#ifndef NEWSBRIEF_HTML_OPEN_ELEMENTS_H_
#define NEWSBRIEF_HTML_OPEN_ELEMENTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/document.h"
#include "html/tag.h"
#include "html/tag_sets.h"

namespace html {

class OpenElements {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // Called for every option element popped off the stack.
  void OnPopOption(std::function<void(Node*)> observer) { on_pop_option_ = std::move(observer); }

  bool empty() const { return stack_.empty(); }
  std::size_t size() const { return stack_.size(); }
  Node* current() const { return stack_.empty() ? nullptr : stack_.back(); }
  Node* at(std::size_t i) const { return stack_[i]; }
  Node* bottom() const { return stack_.front(); }

  void Push(Node* element);
  void Pop();
  // Removes `element` wherever it is.
  void Remove(Node* element);
  // Puts `element` at position `index`, moving later ones up.
  void InsertAt(std::size_t index, Node* element);
  void Replace(std::size_t index, Node* element);
  // Removes all of `elements` (each open) at once.
  void RemoveAll(const std::vector<Node*>& elements);

  std::size_t IndexOf(const Node* element) const;
  bool Contains(const Node* element) const { return element->open_; }
  // Whether an HTML element with `tag` is open at all.
  bool ContainsTag(Tag tag) const { return !positions_[Index(tag)].empty(); }
  // The position of the topmost HTML element with `tag`, or kNotFound.
  std::size_t TopmostIndex(Tag tag) const;

  bool HasInScope(Tag tag, Scope scope = Scope::kDefault) const;
  bool HasInScope(const Node* element, Scope scope = Scope::kDefault) const;
  bool HasHeadingInScope() const;

  // The element that "any other end tag" in body closes: the topmost HTML
  // element named `name` (interned as `tag`) with no special element above
  // it; nullptr when there is none.
  Node* FindForAnyOtherEndTag(Tag tag, std::string_view name) const;
  // The element that an end tag in foreign content closes: the topmost
  // foreign element whose name is `lower_name` ignoring case, above every
  // HTML element; nullptr when the tag goes to the HTML rules instead.
  Node* FindForForeignEndTag(std::string_view lower_name) const;

  // The li (or, for `definition`, the dd or dt) that a new one closes: the
  // topmost with no special element other than address, div and p above it;
  // nullptr when there is none.
  Node* FindListItemToClose(bool definition) const;

  // Pops elements until an HTML element with `tag` has been popped.
  void PopUntil(Tag tag);
  // Pops elements until `element` has been popped.
  void PopUntil(const Node* element);
  // Pops until the current node is an HTML element with one of `tags` (or the
  // stack holds only the html element).
  void PopUntilCurrentIsOneOf(std::initializer_list<Tag> tags);

 private:
  static constexpr std::size_t kIndexedScopes = 4;  // kDefault ... kTable
  static std::size_t Index(Tag tag) { return static_cast<std::size_t>(tag); }

  void NoteTop();    // records the top element in the position lists
  void ForgetTop();  // the reverse, before it is popped
  void Reindex();    // rebuilds the position lists after a change in the middle
  // The position of the topmost boundary of `scope`, or -1.
  long TopBoundary(Scope scope) const;

  std::function<void(Node*)> on_pop_option_;
  std::vector<Node*> stack_;
  std::array<std::vector<std::uint32_t>, static_cast<std::size_t>(Tag::kCount)> positions_;
  std::array<std::vector<std::uint32_t>, kIndexedScopes> boundaries_;
  std::vector<std::uint32_t> specials_;  // positions of special elements
  // Positions of special elements other than address, div and p.
  std::vector<std::uint32_t> list_item_stops_;
  std::vector<std::uint32_t> htmls_;  // positions of HTML elements
  // Positions of foreign elements and of HTML elements with uninterned
  // names, by a hash of the lower-cased name.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_name_;
  // How many entries of by_name_ fall on each value of the hash's low byte:
  // a zero answers "no such open element" without a look-up in the map.
  std::array<std::uint32_t, 256> by_name_counts_{};
  bool MayHaveName(std::uint64_t hash) const { return by_name_counts_[hash & 0xFF] != 0; }
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_OPEN_ELEMENTS_H_
