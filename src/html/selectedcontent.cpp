// Copying the selected option of a select into its selectedcontent element,
// done whenever the parser pops an option off the stack.
#include "html/tree_builder.h"

namespace html {
namespace {

// The copy of `source`'s children, appended to `target`; iterative.
void CloneChildren(Document& doc, const Node* source, Node* target) {
  const Node* from = source->firstChild();
  Node* into = target;
  while (from != nullptr) {
    Node* copy = nullptr;
    switch (from->kind()) {
      case NodeKind::kElement:
        copy = doc.CreateElement(from->ns(), from->tag(), from->name(), from->attributes());
        break;
      case NodeKind::kText:
        copy = doc.CreateText(from->data());
        break;
      case NodeKind::kComment:
        copy = doc.CreateComment(from->data());
        break;
      default:
        break;
    }
    if (copy != nullptr) doc.Append(into, copy);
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

}  // namespace

void TreeBuilder::CloneSelectedOption(Node* option) {
  Node* select = option->parent();
  while (select != nullptr && !select->is(Tag::kSelect)) select = select->parent();
  if (select == nullptr) return;
  Node* selectedcontent = nullptr;
  Node* firstOption = nullptr;
  Node* lastSelected = nullptr;
  for (Node* n = select->firstChild(); n != nullptr; n = NextInTree(n, select)) {
    if (selectedcontent == nullptr && n->is(Tag::kSelectedcontent)) selectedcontent = n;
    if (n->is(Tag::kOption)) {
      if (firstOption == nullptr) firstOption = n;
      if (n->attribute("selected") != nullptr) lastSelected = n;
    }
  }
  Node* selected = lastSelected ? lastSelected : firstOption;
  if (selectedcontent == nullptr || selected != option) return;
  while (Node* child = selectedcontent->firstChild()) doc_.Remove(child);
  CloneChildren(doc_, option, selectedcontent);
}

}  // namespace html
