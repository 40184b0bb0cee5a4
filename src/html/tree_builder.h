// The tree builder: the standard's tree-construction stage, fed one token at
// a time, building a Document.
//
// Rules are grouped by insertion mode, one member function per mode, in files
// named for the modes (mode_in_body.cpp, modes_table.cpp, ...). A mode function
// returns true when it has dealt with the token and false when the token must
// be processed again (the mode has changed); for character runs it may first
// consume a prefix of the run.
#ifndef NEWSBRIEF_HTML_TREE_BUILDER_H_
#define NEWSBRIEF_HTML_TREE_BUILDER_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/active_formatting.h"
#include "html/document.h"
#include "html/open_elements.h"
#include "html/parser.h"
#include "html/tag.h"
#include "html/token.h"
#include "html/tokenizer.h"

namespace html {

enum class InsertionMode : unsigned char {
  kInitial,
  kBeforeHtml,
  kBeforeHead,
  kInHead,
  kInHeadNoscript,
  kAfterHead,
  kInBody,
  kText,
  kInTable,
  kInTableText,
  kInCaption,
  kInColumnGroup,
  kInTableBody,
  kInRow,
  kInCell,
  kInTemplate,
  kAfterBody,
  kInFrameset,
  kAfterFrameset,
  kAfterAfterBody,
  kAfterAfterFrameset,
};

// A token as the rules see it: the tokenizer's token with its interned tag,
// or one the rules make up ("act as if a tbody start tag had been seen").
struct TreeToken {
  TokenType type = TokenType::kEndOfFile;
  Tag tag = Tag::kUnknown;
  std::string_view name;
  std::span<const Attribute> attributes;
  bool self_closing = false;
  std::string_view data;          // characters (what is left of the run) or comment
  const Token* source = nullptr;  // the doctype token

  // Inline, so that the parse loop builds the token where Process() takes it.
  static TreeToken FromToken(const Token& token);
  static TreeToken StartTag(Tag tag);
  static TreeToken EndTag(Tag tag);

  bool IsEnd(Tag t) const { return type == TokenType::kEndTag && tag == t; }
};

inline TreeToken TreeToken::FromToken(const Token& token) {
  TreeToken t;
  t.type = token.type;
  switch (token.type) {
    case TokenType::kStartTag:
    case TokenType::kEndTag:
      t.name = token.name;
      t.tag = LookupTag(token.name);
      t.attributes = token.attributes;
      t.self_closing = token.self_closing;
      break;
    case TokenType::kCharacters:
    case TokenType::kComment:
      t.data = token.data;
      break;
    case TokenType::kDoctype:
      t.source = &token;
      break;
    case TokenType::kEndOfFile:
      break;
  }
  return t;
}

class TreeBuilder {
 public:
  // `tokenizer` (may be null in tests) is told which state to switch to.
  TreeBuilder(Document& document, Tokenizer* tokenizer, bool scripting);

  // Reconstructing active formatting elements makes at most this many
  // elements in all; after that the step does nothing (see parser.h).
  void SetReconstructionBudget(std::size_t elements) { reconstruction_budget_ = elements; }
  // Copying selected options into selectedcontent elements makes at most
  // this many nodes in all; a copy that would pass it is cut short.
  void SetCopyBudget(std::size_t nodes) { copy_budget_ = nodes; }
  // A head-only run (see ParseOptions): stops where the head ends.
  void SetHeadObserver(HeadObserver* observer) { head_observer_ = observer; }

  void Process(TreeToken&& token);
  bool stopped() const { return stopped_; }
  // Whether the tokenizer may open a CDATA section now.
  bool CdataAllowed() const {
    const Node* current = open_.current();
    return current != nullptr && current->ns() != Namespace::kHtml;
  }

 private:
  // Dispatch.
  bool ProcessInMode(InsertionMode mode, TreeToken& t);
  bool UsesHtmlRules(const TreeToken& t) const;

  // Insertion modes (files named after them).
  bool Initial(TreeToken& t);
  bool BeforeHtml(TreeToken& t);
  bool BeforeHead(TreeToken& t);
  bool InHead(TreeToken& t);
  bool InHeadNoscript(TreeToken& t);
  bool AfterHead(TreeToken& t);
  bool InBody(TreeToken& t);
  bool InBodyStartTag(TreeToken& t);
  bool InBodyEndTag(TreeToken& t);
  bool Text(TreeToken& t);
  bool InTable(TreeToken& t);
  bool InTableText(TreeToken& t);
  bool InCaption(TreeToken& t);
  bool InColumnGroup(TreeToken& t);
  bool InTableBody(TreeToken& t);
  bool InRow(TreeToken& t);
  bool InCell(TreeToken& t);
  bool InTemplate(TreeToken& t);
  bool AfterBody(TreeToken& t);
  bool InFrameset(TreeToken& t);
  bool AfterFrameset(TreeToken& t);
  bool AfterAfterBody(TreeToken& t);
  bool AfterAfterFrameset(TreeToken& t);
  bool InForeignContent(TreeToken& t);

  // Inserting nodes.
  struct Location {
    Node* parent;
    Node* before;  // nullptr: append
  };
  Location AppropriatePlace(Node* override_target = nullptr);
  void InsertAt(Location where, Node* node);
  Node* CreateElement(const TreeToken& t, Namespace ns);
  // Inserts an element for `t` at the appropriate place and, unless it is a
  // void element or the stack is full, pushes it on the stack of open
  // elements. Callers that go on to rely on the element being open (a new
  // mode, a marker, a formatting entry) check IsOpen() first.
  Node* InsertHtmlElement(const TreeToken& t, bool push = true);
  // The same for an element that holds only text (script, style, textarea,
  // ...): always pushed, as the text mode pops it.
  Node* InsertTextHolder(const TreeToken& t);
  // Inserts a formatting element; it enters the list only when it is open.
  Node* InsertFormattingElement(const TreeToken& t);
  // Inserts and pushes a foreign element, and pops it again if self-closing.
  Node* InsertForeignElement(const TreeToken& t, Namespace ns);
  bool StackFull() const { return open_.size() >= kMaxOpenElements; }
  bool IsOpen(const Node* element) const { return open_.Contains(element); }
  void InsertCharacters(std::string_view text);
  void InsertComment(std::string_view text, Location where);
  void InsertComment(std::string_view text) { InsertComment(text, AppropriatePlace()); }
  void RawTextElement(const TreeToken& t, Tokenizer::State state);
  void SwitchTokenizer(Tokenizer::State state, std::string_view last_start_tag);

  // The standard's named steps.
  void ReconstructActiveFormattingElements();
  // Returns false when the end tag is to be treated as "any other end tag".
  bool AdoptionAgency(const TreeToken& t);
  void GenerateImpliedEndTags(Tag except = Tag::kUnknown, bool thoroughly = false);
  void ClosePElement();
  void ClosePIfInButtonScope();
  void ResetInsertionMode();
  void ClearStackBackTo(std::initializer_list<Tag> tags) { open_.PopUntilCurrentIsOneOf(tags); }
  void CloseCell();
  void FlushPendingTableText();
  void StopParsing();
  // In a head-only run, the meta element just inserted into the head.
  void ObserveMetaInHead(const TreeToken& t);
  // Where the body or a frameset begins: a head-only run ends. Returns
  // whether it did.
  bool HeadOnlyRunEnds();
  void PopCurrent();
  void AnyOtherEndTagInBody(const TreeToken& t);
  void AddMissingAttributes(Node* element, const TreeToken& t);
  void CloneSelectedOption(Node* option);
  void NoteSelectedcontent(Node* selectedcontent);

  // Characters: helpers that split a run for the modes that treat leading
  // white space on its own.
  static std::string_view TakeLeadingWhitespace(TreeToken& t);
  void InsertWhitespaceOnly(std::string_view text);
  void InBodyCharacters(std::string_view text);

  Document& doc_;
  Tokenizer* tokenizer_;
  bool scripting_;
  bool stopped_ = false;

  InsertionMode mode_ = InsertionMode::kInitial;
  InsertionMode original_mode_ = InsertionMode::kInitial;
  std::vector<InsertionMode> template_modes_;
  OpenElements open_;
  ActiveFormatting formatting_;
  Node* head_ = nullptr;
  Node* form_ = nullptr;
  bool frameset_ok_ = true;
  bool foster_parenting_ = false;
  bool skip_next_newline_ = false;
  bool saw_selectedcontent_ = false;
  // Per select element that holds a selectedcontent: where its selected
  // option is copied to, and whether an option was already closed in it.
  struct SelectState {
    Node* selectedcontent = nullptr;
    bool saw_option = false;
  };
  std::unordered_map<const Node*, SelectState> selects_;
  std::string pending_table_text_;
  bool pending_table_text_has_non_whitespace_ = false;
  std::string scratch_;
  std::vector<Attr> attr_scratch_;
  std::size_t reconstruction_budget_ = static_cast<std::size_t>(-1);
  std::size_t copy_budget_ = static_cast<std::size_t>(-1);
  HeadObserver* head_observer_ = nullptr;
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_TREE_BUILDER_H_
