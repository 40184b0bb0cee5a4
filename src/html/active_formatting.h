// The list of active formatting elements: formatting elements that are still
// in effect, and the markers that scope them to a cell, caption, template,
// applet, object or marquee.
#ifndef NEWSBRIEF_HTML_ACTIVE_FORMATTING_H_
#define NEWSBRIEF_HTML_ACTIVE_FORMATTING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "html/document.h"
#include "html/tag.h"

namespace html {

class ActiveFormatting {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // nullptr stands for a marker.
  Node* at(std::size_t i) const { return entries_[i]; }

  void PushMarker() {
    entries_.push_back(nullptr);
    shapes_.push_back(0);
  }
  // Adds `element`, first removing the earliest of three identical entries
  // since the last marker (the Noah's Ark clause).
  void Push(Node* element);
  void RemoveAt(std::size_t i);
  // Removes `element` if present; returns its index or kNotFound.
  std::size_t Remove(const Node* element);
  void Replace(std::size_t i, Node* element);
  void InsertAt(std::size_t i, Node* element);
  std::size_t IndexOf(const Node* element) const;
  // The last HTML element with `tag` after the last marker, or nullptr.
  Node* LastAfterMarker(Tag tag) const;
  void ClearToLastMarker();

 private:
  std::vector<Node*> entries_;
  // A hash of each entry's tag and attributes (0 until needed), so that the
  // Noah's Ark scan compares integers and looks closer only at likely matches.
  std::vector<std::uint64_t> shapes_;
  // Entries per tag, so that looking for a tag that is not there is instant.
  std::array<std::uint32_t, static_cast<std::size_t>(Tag::kCount)> per_tag_{};
  void Count(const Node* element, int delta) {
    per_tag_[static_cast<std::size_t>(element->tag())] += delta;
  }
};

// Same tag name, namespace and attributes (in any order).
bool SameElementShape(const Node* a, const Node* b);

}  // namespace html

#endif  // NEWSBRIEF_HTML_ACTIVE_FORMATTING_H_
