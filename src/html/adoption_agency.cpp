// The adoption agency algorithm: how misnested formatting end tags close
// and reopen elements.
#include <vector>

#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

// With a b element holding a p that holds x, the end tag b moves p out of b, wraps x in a clone of
// b inside p, and puts the clone in place of b on the list and the stack. The next round finds no
// special element above the clone and pops it.
bool TreeBuilder::AdoptionAgency(const TreeToken& t) {
  Node* current = open_.current();
  if (current->Is(t.tag) && formatting_.IndexOf(current) == ActiveFormatting::kNotFound) {
    PopCurrent();
    return true;
  }
  for (int outer = 0; outer < 8; ++outer) {
    Node* formatting_element = formatting_.LastAfterMarker(t.tag);
    if (formatting_element == nullptr) return false;
    std::size_t formatting_index = open_.IndexOf(formatting_element);
    if (formatting_index == OpenElements::kNotFound) {
      formatting_.Remove(formatting_element);
      return true;
    }
    // Out of scope, the end tag is ignored and the element keeps its list entry.
    if (!open_.HasInScope(formatting_element)) return true;

    std::size_t furthest_index = OpenElements::kNotFound;
    for (std::size_t i = formatting_index + 1; i < open_.size(); ++i) {
      if (IsSpecial(open_.at(i))) {
        furthest_index = i;
        break;
      }
    }
    if (furthest_index == OpenElements::kNotFound) {
      open_.PopUntil(formatting_element);
      formatting_.Remove(formatting_element);
      return true;
    }
    Node* furthest_block = open_.at(furthest_index);
    // Needs an open element beneath the formatting element; at index 0 the subtraction would wrap.
    Node* common_ancestor = open_.at(formatting_index - 1);
    std::size_t bookmark = formatting_.IndexOf(formatting_element);

    Node* last_node = furthest_block;
    std::size_t node_index = furthest_index;
    std::vector<Node*> leaving;
    for (int inner = 1;; ++inner) {
      --node_index;
      Node* node = open_.at(node_index);
      if (node == formatting_element) break;
      std::size_t entry = formatting_.IndexOf(node);
      // From the fourth node on, a listed element loses its entry, so it leaves the stack instead
      // of being cloned.
      if (inner > 3 && entry != ActiveFormatting::kNotFound) {
        formatting_.RemoveAt(entry);
        // Removing an entry before the bookmark shifts its position down by one.
        if (entry < bookmark) --bookmark;
        entry = ActiveFormatting::kNotFound;
      }
      if (entry == ActiveFormatting::kNotFound) {
        // Taken off the stack below, all at once; the walk goes on beneath.
        leaving.push_back(node);
        continue;
      }
      Node* clone = doc_.CloneElement(node);
      formatting_.Replace(entry, clone);
      open_.Replace(node_index, clone);
      node = clone;
      // The first clone made is the innermost, so the formatting element's own clone must be
      // listed right after it.
      if (last_node == furthest_block) bookmark = entry + 1;
      doc_.Remove(last_node);
      doc_.Append(node, last_node);
      last_node = node;
    }

    open_.RemoveAll(leaving);
    doc_.Remove(last_node);
    InsertAt(AppropriatePlace(common_ancestor), last_node);

    Node* clone = doc_.CloneElement(formatting_element);
    while (Node* child = furthest_block->FirstChild()) {
      doc_.Remove(child);
      doc_.Append(clone, child);
    }
    doc_.Append(furthest_block, clone);

    std::size_t old_entry = formatting_.IndexOf(formatting_element);
    formatting_.RemoveAt(old_entry);
    // With the old entry at 2 and the bookmark at 4, the clone goes in at 3.
    if (old_entry < bookmark) --bookmark;
    formatting_.InsertAt(bookmark, clone);

    open_.Remove(formatting_element);
    // Looked up again, since the removals above may have shifted the block's index.
    open_.InsertAt(open_.IndexOf(furthest_block) + 1, clone);
  }
  return true;
}

}  // namespace html
