// The tree builder's dispatch and the insertion steps every mode shares.
#include "html/tree_builder.h"

#include "html/ascii.h"
#include "html/foreign.h"
#include "html/parser.h"
#include "html/tag_sets.h"

namespace html {

// Makes up a start tag the rules call for. It has no attributes, is not self-closing, and takes
// its name from the tag table instead of from the input.
TreeToken TreeToken::StartTag(Tag tag) {
  TreeToken t;
  t.type = TokenType::kStartTag;
  t.tag = tag;
  t.name = TagName(tag);
  return t;
}

TreeToken TreeToken::EndTag(Tag tag) {
  TreeToken t = StartTag(tag);
  t.type = TokenType::kEndTag;
  return t;
}

TreeBuilder::TreeBuilder(Document& document, Tokenizer* tokenizer, bool scripting)
    : doc_(document), tokenizer_(tokenizer), scripting_(scripting) {}

// Runs one token to completion. A handler that returns false has left the token, or what remains
// of a character run, to be handled again under changed state. That is why the token is held by
// reference throughout and may shrink between passes.
void TreeBuilder::Process(TreeToken&& t) {
  if (stopped_) return;
  // The flag covers just the next token, whatever its type, so it is cleared before the test. A
  // run "\n\nx" becomes "\nx", and a run holding a lone newline vanishes altogether.
  if (skip_next_newline_) {
    skip_next_newline_ = false;
    if (t.type == TokenType::kCharacters && !t.data.empty() && t.data.front() == '\n') {
      t.data.remove_prefix(1);
      if (t.data.empty()) return;
    }
  }
  // The choice between HTML and foreign rules is made again on each pass, because the previous
  // pass may have popped the node it depends on. A handler that returned false without changing
  // any state would loop here forever.
  for (;;) {
    bool done = UsesHtmlRules(t) ? ProcessInMode(mode_, t) : InForeignContent(t);
    if (done || stopped_) return;
  }
}

// Decides whether the insertion mode or the foreign content rules get the token. With an svg
// element current, a start tag goes to the foreign rules. End of file uses the HTML rules whatever
// is open.
bool TreeBuilder::UsesHtmlRules(const TreeToken& t) const {
  const Node* node = open_.current();
  if (node == nullptr || node->ns() == Namespace::kHtml || t.type == TokenType::kEndOfFile) {
    return true;
  }
  bool start = t.type == TokenType::kStartTag;
  bool chars = t.type == TokenType::kCharacters;
  // Inside a MathML text integration point, text and start tags are HTML, except mglyph and
  // malignmark, which stay MathML. End tags and comments fall through to the later checks.
  if (IsMathmlTextIntegrationPoint(node) &&
      ((start && t.tag != Tag::kMglyph && t.tag != Tag::kMalignmark) || chars)) {
    return true;
  }
  if (node->ns() == Namespace::kMathml && node->tag() == Tag::kAnnotationXml && start &&
      t.tag == Tag::kSvg) {
    return true;
  }
  return IsHtmlIntegrationPoint(node) && (start || chars);
}

// The mode is a parameter and not read from mode_, so one mode's rules can be applied to a token
// without leaving the current mode.
bool TreeBuilder::ProcessInMode(InsertionMode mode, TreeToken& t) {
  switch (mode) {
    case InsertionMode::kInitial:
      return Initial(t);
    case InsertionMode::kBeforeHtml:
      return BeforeHtml(t);
    case InsertionMode::kBeforeHead:
      return BeforeHead(t);
    case InsertionMode::kInHead:
      return InHead(t);
    case InsertionMode::kInHeadNoscript:
      return InHeadNoscript(t);
    case InsertionMode::kAfterHead:
      return AfterHead(t);
    case InsertionMode::kInBody:
      return InBody(t);
    case InsertionMode::kText:
      return Text(t);
    case InsertionMode::kInTable:
      return InTable(t);
    case InsertionMode::kInTableText:
      return InTableText(t);
    case InsertionMode::kInCaption:
      return InCaption(t);
    case InsertionMode::kInColumnGroup:
      return InColumnGroup(t);
    case InsertionMode::kInTableBody:
      return InTableBody(t);
    case InsertionMode::kInRow:
      return InRow(t);
    case InsertionMode::kInCell:
      return InCell(t);
    case InsertionMode::kInTemplate:
      return InTemplate(t);
    case InsertionMode::kAfterBody:
      return AfterBody(t);
    case InsertionMode::kInFrameset:
      return InFrameset(t);
    case InsertionMode::kAfterFrameset:
      return AfterFrameset(t);
    case InsertionMode::kAfterAfterBody:
      return AfterAfterBody(t);
    case InsertionMode::kAfterAfterFrameset:
      return AfterAfterFrameset(t);
  }
  // Reached only by a value outside the enumeration. Returning true ends the loop in Process.
  return true;
}

// --- Inserting nodes ----------------------------------------------------------

TreeBuilder::Location TreeBuilder::AppropriatePlace(Node* override_target) {
  // Finds where a new node belongs without changing the tree. That is normally the end of the
  // current node, or of the override when one is given.
  Node* target = override_target ? override_target : open_.current();
  Location where{target, nullptr};
  // Foster parenting: content that may not sit directly in a table structure is moved out in front
  // of the table. Other targets keep their normal place even while the flag is set.
  if (foster_parenting_ &&
      (target->Is(Tag::kTable) || target->Is(Tag::kTbody) || target->Is(Tag::kTfoot) ||
       target->Is(Tag::kThead) || target->Is(Tag::kTr))) {
    // A larger index means nearer the top of the stack. With html, body, table, tr at 0 to 3 and
    // no template, last_table is 2, and the node goes into the table's parent, just before the
    // table. A detached table has no such parent, so the element below it on the stack, here body
    // at 1, is used instead.
    std::size_t last_template = open_.TopmostIndex(Tag::kTemplate);
    std::size_t last_table = open_.TopmostIndex(Tag::kTable);
    // A template opened inside the table, or with no table open, takes the content itself, so
    // nothing escapes from the template.
    if (last_template != OpenElements::kNotFound &&
        (last_table == OpenElements::kNotFound || last_template > last_table)) {
      where = {open_.at(last_template), nullptr};
    } else if (last_table == OpenElements::kNotFound) {
      where = {open_.bottom(), nullptr};
    } else if (Node* table = open_.at(last_table); table->parent() != nullptr) {
      where = {table->parent(), table};
    } else {
      where = {open_.at(last_table - 1), nullptr};
    }
  }
  // Children of a template live in its separate content node. This comes last so that it covers
  // both the ordinary and the foster-parented result.
  if (where.parent->Is(Tag::kTemplate)) where = {where.parent->TemplateContent(), nullptr};
  return where;
}

void TreeBuilder::InsertAt(Location where, Node* node) {
  doc_.InsertBefore(where.parent, node, where.before);
}

// HTML elements take the token's name and attributes as they are. Foreign ones have their
// attributes adjusted first, and SVG ones their tag name too.
Node* TreeBuilder::CreateElement(const TreeToken& t, Namespace ns) {
  if (ns == Namespace::kHtml) return doc_.CreateHtmlElement(t.tag, t.name, t.attributes);
  std::string_view name = t.name;
  if (ns == Namespace::kSvg) name = AdjustSvgTagName(name);
  // The vector is a member so that its storage is reused from one foreign element to the next. It
  // must be emptied first, or the last element's attributes would carry over.
  attr_scratch_.clear();
  for (const Attribute& a : t.attributes) {
    attr_scratch_.push_back(AdjustForeignAttribute(ns, a));
  }
  Node* element = doc_.CreateElement(ns, t.tag, name, attr_scratch_);
  return element;
}

Node* TreeBuilder::InsertHtmlElement(const TreeToken& t, bool push) {
  Location where = AppropriatePlace();
  Node* element = CreateElement(t, Namespace::kHtml);
  InsertAt(where, element);
  // At the depth limit the element still enters the document but is not opened, so what follows
  // becomes its sibling and not its child.
  if (push && !StackFull()) open_.Push(element);
  if (t.tag == Tag::kSelectedcontent) {
    if (!saw_selectedcontent_) {
      // Only pages that use selectedcontent pay for copying options into it.
      saw_selectedcontent_ = true;
      // Registered once, under the flag above. The callback holds a pointer to this builder, which
      // must therefore stay in place while the stack can still call it.
      open_.OnPopOption([this](Node* option) { CloneSelectedOption(option); });
    }
    NoteSelectedcontent(element);
  }
  return element;
}

Node* TreeBuilder::InsertTextHolder(const TreeToken& t) {
  Node* element = InsertHtmlElement(t, false);
  // One past the bound: nothing can open inside a raw text or RCDATA element,
  // and the text mode relies on it being the current node.
  open_.Push(element);
  return element;
}

Node* TreeBuilder::InsertFormattingElement(const TreeToken& t) {
  Node* element = InsertHtmlElement(t);
  // Reconstruction takes a listed element that is missing from the stack for one that was closed,
  // and clones it. An element that was never opened must therefore stay off the list.
  if (IsOpen(element)) formatting_.Push(element);
  return element;
}

Node* TreeBuilder::InsertForeignElement(const TreeToken& t, Namespace ns) {
  Location where = AppropriatePlace();
  Node* element = CreateElement(t, ns);
  InsertAt(where, element);
  if (!StackFull()) {
    open_.Push(element);
    // The pop belongs inside the depth check: without the push before it, it would remove the
    // parent.
    if (t.self_closing) PopCurrent();
  }
  return element;
}

void TreeBuilder::InsertCharacters(std::string_view text) {
  if (text.empty()) return;
  Location where = AppropriatePlace();
  // A document node cannot hold text, so such characters are dropped.
  if (where.parent->kind() == NodeKind::kDocument) return;
  // Text joins an adjacent text node, so runs "ab" and "cd" make one node "abcd". When inserting
  // before a table, the neighbour is the table's previous sibling, not the parent's last child.
  Node* previous = where.before ? where.before->PreviousSibling() : where.parent->LastChild();
  if (previous != nullptr && previous->kind() == NodeKind::kText) {
    doc_.AppendText(previous, text);
    return;
  }
  InsertAt(where, doc_.CreateText(text));
}

void TreeBuilder::InsertComment(std::string_view text, Location where) {
  InsertAt(where, doc_.CreateComment(text));
}

void TreeBuilder::SwitchTokenizer(Tokenizer::State state, std::string_view last_start_tag) {
  if (tokenizer_ == nullptr) return;
  // The name tells the tokenizer which end tag closes the text. Other end tags inside it stay
  // plain characters.
  tokenizer_->SetLastStartTag(last_start_tag);
  tokenizer_->SetState(state);
}

void TreeBuilder::RawTextElement(const TreeToken& t, Tokenizer::State state) {
  InsertTextHolder(t);
  SwitchTokenizer(state, t.name);
  // Must be saved before mode_ is overwritten, or the mode to return to after the text would be
  // lost.
  original_mode_ = mode_;
  mode_ = InsertionMode::kText;
}

void TreeBuilder::PopCurrent() { open_.Pop(); }

// Attributes already present win. An element with class "a" given a token with class "b" and id
// "x" keeps class "a" and gains the id.
void TreeBuilder::AddMissingAttributes(Node* element, const TreeToken& t) {
  for (const Attribute& a : t.attributes) {
    if (element->attribute(a.name) == nullptr) {
      doc_.AddAttribute(element, Attr{a.name, a.value, AttrNamespace::kNone});
    }
  }
}

// --- Characters -----------------------------------------------------------------

std::string_view TreeBuilder::TakeLeadingWhitespace(TreeToken& t) {
  // Splits "  x" into the returned "  " and a remaining "x". Both are views of the same
  // characters, and either may be empty.
  std::size_t n = LeadingWhitespace(t.data);
  std::string_view whitespace = t.data.substr(0, n);
  t.data.remove_prefix(n);
  return whitespace;
}

// Keeps the white space from anywhere in the run, so "a b c" inserts two spaces.
void TreeBuilder::InsertWhitespaceOnly(std::string_view text) {
  scratch_.clear();
  for (char c : text) {
    if (IsHtmlWhitespace(c)) scratch_ += c;
  }
  if (!scratch_.empty()) {
    // The text is moved to a local so that the view handed on does not point into scratch_, then
    // moved back to keep its storage for the next call.
    std::string kept = std::move(scratch_);
    InsertCharacters(kept);
    scratch_ = std::move(kept);
  }
}

// --- Named steps ------------------------------------------------------------------

void TreeBuilder::ReconstructActiveFormattingElements() {
  // Reopens formatting elements that were closed implicitly. If the last entry is a marker (null)
  // or still open, there is nothing to do.
  if (formatting_.empty()) return;
  Node* last = formatting_.at(formatting_.size() - 1);
  if (last == nullptr || open_.Contains(last)) return;
  std::size_t i = formatting_.size() - 1;
  // Walks back to the earliest entry after a marker or an open element. For marker, b, i with both
  // elements closed, the index goes from 2 to 1, and b is then reopened before i.
  while (i > 0) {
    Node* previous = formatting_.at(i - 1);
    if (previous == nullptr || open_.Contains(previous)) break;
    --i;
  }
  for (; i < formatting_.size(); ++i) {
    if (reconstruction_budget_ == 0 || StackFull()) {
      // Out of budget or of depth: the closed entries are dropped rather than
      // reopened, which also keeps the list as short as the stack.
      while (formatting_.size() > i) formatting_.RemoveAt(formatting_.size() - 1);
      return;
    }
    --reconstruction_budget_;
    Node* entry = formatting_.at(i);
    // Computed anew each time, since the clone just pushed is now the current node and the next
    // one nests inside it.
    Location where = AppropriatePlace();
    Node* clone = doc_.CloneElement(entry);
    InsertAt(where, clone);
    open_.Push(clone);
    // The list must name the open clone, not the closed original, or the next call would clone it
    // again.
    formatting_.Replace(i, clone);
  }
}

void TreeBuilder::GenerateImpliedEndTags(Tag except, bool thoroughly) {
  while (Node* node = open_.current()) {
    if (!HasImpliedEndTag(node, thoroughly) || node->Is(except)) return;
    PopCurrent();
  }
}

void TreeBuilder::ClosePElement() {
  // Sparing p leaves the paragraph itself for the next line, while elements above it with implied
  // end tags are closed first.
  GenerateImpliedEndTags(Tag::kP);
  open_.PopUntil(Tag::kP);
}

void TreeBuilder::ClosePIfInButtonScope() {
  if (open_.HasInScope(Tag::kP, Scope::kButton)) ClosePElement();
}

// Derives mode_ from the stack. For html, body, table, tbody, tr, the highest deciding index is 4,
// the tr, which gives kInRow.
void TreeBuilder::ResetInsertionMode() {
  // Only these elements decide the mode, so the topmost of them is the one
  // the walk down the stack would stop at. The html element is always at the
  // bottom, and td, th and head count only above it.
  static constexpr Tag kDeciding[] = {Tag::kTd,       Tag::kTh,       Tag::kTr,      Tag::kTbody,
                                      Tag::kThead,    Tag::kTfoot,    Tag::kCaption, Tag::kColgroup,
                                      Tag::kTable,    Tag::kTemplate, Tag::kHead,    Tag::kBody,
                                      Tag::kFrameset, Tag::kHtml};
  std::size_t top = OpenElements::kNotFound;
  for (Tag tag : kDeciding) {
    std::size_t at = open_.TopmostIndex(tag);
    if (at != OpenElements::kNotFound && (top == OpenElements::kNotFound || at > top)) top = at;
  }
  mode_ = InsertionMode::kInBody;
  if (top == OpenElements::kNotFound) return;
  switch (open_.at(top)->tag()) {
    case Tag::kTd:
    case Tag::kTh:
      mode_ = InsertionMode::kInCell;
      break;
    case Tag::kTr:
      mode_ = InsertionMode::kInRow;
      break;
    case Tag::kTbody:
    case Tag::kThead:
    case Tag::kTfoot:
      mode_ = InsertionMode::kInTableBody;
      break;
    case Tag::kCaption:
      mode_ = InsertionMode::kInCaption;
      break;
    case Tag::kColgroup:
      mode_ = InsertionMode::kInColumnGroup;
      break;
    case Tag::kTable:
      mode_ = InsertionMode::kInTable;
      break;
    case Tag::kTemplate:
      // A template's mode is kept on its own stack, as the open elements do not reveal it.
      if (!template_modes_.empty()) mode_ = template_modes_.back();
      break;
    case Tag::kHead:
      mode_ = InsertionMode::kInHead;
      break;
    case Tag::kFrameset:
      mode_ = InsertionMode::kInFrameset;
      break;
    case Tag::kHtml:
      // With html on top, the head pointer tells whether the head has already been seen.
      mode_ = head_ == nullptr ? InsertionMode::kBeforeHead : InsertionMode::kAfterHead;
      break;
    default:  // body
      break;
  }
}

void TreeBuilder::StopParsing() {
  while (!open_.empty()) PopCurrent();
  // Ends the loop in Process even if the running handler returns false, and makes later tokens
  // no-ops.
  stopped_ = true;
}

void TreeBuilder::ObserveMetaInHead(const TreeToken& t) {
  // A template's contents are not the head's.
  if (head_observer_ == nullptr || !template_modes_.empty()) return;
  // A true answer from the observer ends the parse, so the stack may be empty when this returns.
  if (head_observer_->MetaInHead(t.attributes)) StopParsing();
}

// On true the stack has been emptied, so the caller must not go on to use the current node.
bool TreeBuilder::HeadOnlyRunEnds() {
  if (head_observer_ == nullptr) return false;
  StopParsing();
  return true;
}

}  // namespace html
