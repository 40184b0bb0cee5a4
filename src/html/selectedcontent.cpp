// Copying the selected option of a select into its selectedcontent element,
// done whenever the parser pops an option off the stack.
#include "html/tree_builder.h"

namespace html {
namespace {

// The copy of `source`'s children, appended to `target`; iterative. Each
// node made takes one from `budget`; an empty budget ends the copy there.
void CloneChildren(Document& doc, const Node* source, Node* target, std::size_t& budget) {
  const Node* from = source->firstChild();
  Node* into = target;
  while (from != nullptr) {
    if (budget == 0) return;
    Node* copy = nullptr;
    switch (from->kind()) {
      case NodeKind::kElement:
        copy = doc.CloneElement(from);
        break;
      case NodeKind::kText:
      case NodeKind::kComment:
        copy = doc.CloneCharacterData(from);
        break;
      default:
        break;
    }
    if (copy != nullptr) {
      doc.Append(into, copy);
      --budget;
    }
    if (copy != nullptr && from->firstChild() != nullptr) {
      from = from->firstChild();
      into = copy;
      continue;
    }
    while (from != source && from->nextSibling() == nullptr) {
      from = from->parent();
      into = into->parent();
    }
    if (from == source) return;
    from = from->nextSibling();
  }
}

Node* NearestSelect(Node* node) {
  Node* select = node->parent();
  while (select != nullptr && !select->is(Tag::kSelect)) select = select->parent();
  return select;
}

}  // namespace

void TreeBuilder::NoteSelectedcontent(Node* selectedcontent) {
  if (Node* select = NearestSelect(selectedcontent)) {
    SelectState& state = selects_[select];
    if (state.selectedcontent == nullptr) state.selectedcontent = selectedcontent;
  }
}

void TreeBuilder::CloneSelectedOption(Node* option) {
  Node* select = NearestSelect(option);
  if (select == nullptr) return;
  SelectState& state = selects_[select];
  // The first option is selected until one says otherwise; a later one with
  // the selected attribute takes over.
  bool selected = !state.sawOption || option->attribute("selected") != nullptr;
  state.sawOption = true;
  Node* target = state.selectedcontent;
  if (!selected || target == nullptr) return;
  // A selectedcontent inside the option itself would have to hold its own
  // copy; it is left alone.
  for (const Node* n = target; n != nullptr; n = n->parent()) {
    if (n == option) return;
  }
  // Out of budget, the last copy stays.
  if (copyBudget_ == 0) return;
  while (Node* child = target->firstChild()) doc_.Remove(child);
  CloneChildren(doc_, option, target, copyBudget_);
}

}  // namespace html
