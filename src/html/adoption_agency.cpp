// The adoption agency algorithm: how misnested formatting end tags close
// and reopen elements.
#include <vector>

#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {

bool TreeBuilder::AdoptionAgency(const TreeToken& t) {
  Node* current = open_.current();
  if (current->is(t.tag) && formatting_.IndexOf(current) == ActiveFormatting::kNotFound) {
    PopCurrent();
    return true;
  }
  for (int outer = 0; outer < 8; ++outer) {
    Node* formattingElement = formatting_.LastAfterMarker(t.tag);
    if (formattingElement == nullptr) return false;
    std::size_t formattingIndex = open_.IndexOf(formattingElement);
    if (formattingIndex == OpenElements::kNotFound) {
      formatting_.Remove(formattingElement);
      return true;
    }
    if (!open_.HasInScope(formattingElement)) return true;

    std::size_t furthestIndex = OpenElements::kNotFound;
    for (std::size_t i = formattingIndex + 1; i < open_.size(); ++i) {
      if (IsSpecial(open_.at(i))) {
        furthestIndex = i;
        break;
      }
    }
    if (furthestIndex == OpenElements::kNotFound) {
      open_.PopUntil(formattingElement);
      formatting_.Remove(formattingElement);
      return true;
    }
    Node* furthestBlock = open_.at(furthestIndex);
    Node* commonAncestor = open_.at(formattingIndex - 1);
    std::size_t bookmark = formatting_.IndexOf(formattingElement);

    Node* lastNode = furthestBlock;
    std::size_t nodeIndex = furthestIndex;
    std::vector<Node*> leaving;
    for (int inner = 1;; ++inner) {
      --nodeIndex;
      Node* node = open_.at(nodeIndex);
      if (node == formattingElement) break;
      std::size_t entry = formatting_.IndexOf(node);
      if (inner > 3 && entry != ActiveFormatting::kNotFound) {
        formatting_.RemoveAt(entry);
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
      open_.Replace(nodeIndex, clone);
      node = clone;
      if (lastNode == furthestBlock) bookmark = entry + 1;
      doc_.Remove(lastNode);
      doc_.Append(node, lastNode);
      lastNode = node;
    }

    open_.RemoveAll(leaving);
    doc_.Remove(lastNode);
    InsertAt(AppropriatePlace(commonAncestor), lastNode);

    Node* clone = doc_.CloneElement(formattingElement);
    while (Node* child = furthestBlock->firstChild()) {
      doc_.Remove(child);
      doc_.Append(clone, child);
    }
    doc_.Append(furthestBlock, clone);

    std::size_t oldEntry = formatting_.IndexOf(formattingElement);
    formatting_.RemoveAt(oldEntry);
    if (oldEntry < bookmark) --bookmark;
    formatting_.InsertAt(bookmark, clone);

    open_.Remove(formattingElement);
    open_.InsertAt(open_.IndexOf(furthestBlock) + 1, clone);
  }
  return true;
}

}  // namespace html
