// Copying the selected option of a select into its selectedcontent element,
// done whenever the parser pops an option off the stack.
#include "html/tree_builder.h"

namespace html {
namespace {

// The copy of `source`'s children, appended to `target`; iterative. Each
// node made takes one from `budget`; an empty budget ends the copy there.
void CloneChildren(Document& doc, const Node* source, Node* target, std::size_t& budget) {
  const Node* from = source->FirstChild();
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
    if (copy != nullptr && from->FirstChild() != nullptr) {
      from = from->FirstChild();
      into = copy;
      continue;
    }
    while (from != source && from->NextSibling() == nullptr) {
      from = from->parent();
      into = into->parent();
    }
    if (from == source) return;
    from = from->NextSibling();
  }
}

Node* NearestSelect(Node* node) {
  Node* select = node->parent();
  while (select != nullptr && !select->Is(Tag::kSelect)) select = select->parent();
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
  bool selected = !state.saw_option || option->attribute("selected") != nullptr;
  state.saw_option = true;
  Node* target = state.selectedcontent;
  if (!selected || target == nullptr) return;
  // A selectedcontent inside the option itself would have to hold its own
  // copy; it is left alone.
  for (const Node* n = target; n != nullptr; n = n->parent()) {
    if (n == option) return;
  }
  // Out of budget, the last copy stays.
  if (copy_budget_ == 0) return;
  while (Node* child = target->FirstChild()) doc_.Remove(child);
  CloneChildren(doc_, option, target, copy_budget_);
}

}  // namespace html
