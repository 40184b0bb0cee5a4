// The table insertion modes: in table, in table text, in caption, in column
// group, in table body, in row, in cell.
#include "html/ascii.h"
#include "html/tag_sets.h"
#include "html/tree_builder.h"

namespace html {
// Parses table structure, supplying missing levels and closing open ones by handing a token from
// mode to mode. For a td directly in a table, InTable adds a tbody, InTableBody adds a tr and
// InRow finally inserts the cell, each earlier step returning false to pass the token on. A table
// end tag in a cell travels the other way, through CloseCell, InRow and InTableBody. Content that
// fits no table part goes to InBody with foster_parenting_ set, and text is first collected by
// InTableText.
bool TreeBuilder::InTable(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters: {
      Node* current = open_.current();
      if (current->Is(Tag::kTable) || current->Is(Tag::kTbody) || current->Is(Tag::kTemplate) ||
          current->Is(Tag::kTfoot) || current->Is(Tag::kThead) || current->Is(Tag::kTr)) {
        pending_table_text_.clear();
        pending_table_text_has_non_whitespace_ = false;
        // InTableBody and InRow also call this method, so mode_ may be theirs; saving it sends
        // parsing back to the right one after the text.
        original_mode_ = mode_;
        mode_ = InsertionMode::kInTableText;
        return false;
      }
      break;
    }
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      switch (t.tag) {
        case Tag::kCaption:
          ClearStackBackTo({Tag::kTable, Tag::kTemplate, Tag::kHtml});
          // The mode follows only if the inserted element is on the stack. Otherwise mode_ would
          // describe an element that is not open, and a marker would have no element to match it.
          if (!IsOpen(InsertHtmlElement(t))) return true;
          formatting_.PushMarker();
          mode_ = InsertionMode::kInCaption;
          return true;
        case Tag::kColgroup:
          ClearStackBackTo({Tag::kTable, Tag::kTemplate, Tag::kHtml});
          if (!IsOpen(InsertHtmlElement(t))) return true;
          mode_ = InsertionMode::kInColumnGroup;
          return true;
        case Tag::kCol:
          ClearStackBackTo({Tag::kTable, Tag::kTemplate, Tag::kHtml});
          if (!IsOpen(InsertHtmlElement(TreeToken::StartTag(Tag::kColgroup)))) return true;
          mode_ = InsertionMode::kInColumnGroup;
          // The colgroup was only implied, so the col token itself still has to be handled, by
          // InColumnGroup.
          return false;
        case Tag::kTbody:
        case Tag::kTfoot:
        case Tag::kThead:
          ClearStackBackTo({Tag::kTable, Tag::kTemplate, Tag::kHtml});
          if (!IsOpen(InsertHtmlElement(t))) return true;
          mode_ = InsertionMode::kInTableBody;
          return true;
        case Tag::kTd:
        case Tag::kTh:
        case Tag::kTr:
          ClearStackBackTo({Tag::kTable, Tag::kTemplate, Tag::kHtml});
          if (!IsOpen(InsertHtmlElement(TreeToken::StartTag(Tag::kTbody)))) return true;
          mode_ = InsertionMode::kInTableBody;
          return false;
        case Tag::kTable:
          // A table start tag inside a table closes the open one first and is then run again. With
          // no table in scope it is ignored, since PopUntil would clear the stack.
          if (!open_.HasInScope(Tag::kTable, Scope::kTable)) return true;
          open_.PopUntil(Tag::kTable);
          ResetInsertionMode();
          return false;
        case Tag::kStyle:
        case Tag::kScript:
        case Tag::kTemplate:
          return InHead(t);
        case Tag::kInput:
          // Other inputs leave the switch and are foster parented like any misplaced content.
          if (!IsHiddenInput(t.attributes)) break;
          InsertHtmlElement(t, false);
          return true;
        case Tag::kForm:
          if (open_.ContainsTag(Tag::kTemplate) || form_ != nullptr) return true;
          form_ = InsertHtmlElement(t, false);
          return true;
        default:
          break;
      }
      break;
    case TokenType::kEndTag:
      switch (t.tag) {
        case Tag::kTable:
          if (!open_.HasInScope(Tag::kTable, Scope::kTable)) return true;
          open_.PopUntil(Tag::kTable);
          ResetInsertionMode();
          return true;
        case Tag::kBody:
        case Tag::kHtml:
          return true;
        case Tag::kTemplate:
          return InHead(t);
        default:
          if (IsTablePartTag(t.tag)) return true;
          break;
      }
      break;
    case TokenType::kEndOfFile:
      return InBody(t);
  }
  // The flag covers just this one InBody call and must be cleared before returning, or later
  // content that is placed correctly would be moved as well.
  foster_parenting_ = true;
  bool done = InBody(t);
  foster_parenting_ = false;
  return done;
}

// Collects a run of character tokens so that it can be judged as a whole, since text may arrive in
// several pieces. Null characters are dropped. The first token of another type flushes the run,
// restores the saved mode and is run again there.
bool TreeBuilder::InTableText(TreeToken& t) {
  if (t.type == TokenType::kCharacters) {
    for (char c : t.data) {
      if (c == '\0') continue;
      pending_table_text_ += c;
      if (!IsHtmlWhitespace(c)) pending_table_text_has_non_whitespace_ = true;
    }
    return true;
  }
  FlushPendingTableText();
  mode_ = original_mode_;
  return false;
}

// One non-whitespace character sends the entire run, spaces included, through foster parenting: "
// a " moves as a unit, while "  " stays inside the table. Callers rely on the buffer being empty
// afterwards.
void TreeBuilder::FlushPendingTableText() {
  if (pending_table_text_.empty()) return;
  // The text is moved to a local so that the member is already empty while the insertion runs; it
  // is moved back below to keep the storage for the next run.
  std::string text = std::move(pending_table_text_);
  pending_table_text_.clear();
  if (pending_table_text_has_non_whitespace_) {
    foster_parenting_ = true;
    InBodyCharacters(text);
    foster_parenting_ = false;
  } else {
    InsertCharacters(text);
  }
  pending_table_text_ = std::move(text);
  pending_table_text_.clear();
}

bool TreeBuilder::InCaption(TreeToken& t) {
  bool closes_caption = t.IsEnd(Tag::kCaption) || t.IsEnd(Tag::kTable) ||
                        (t.type == TokenType::kStartTag && IsTablePartTag(t.tag));
  if (closes_caption) {
    if (!open_.HasInScope(Tag::kCaption, Scope::kTable)) return true;
    GenerateImpliedEndTags();
    open_.PopUntil(Tag::kCaption);
    formatting_.ClearToLastMarker();
    mode_ = InsertionMode::kInTable;
    // The caption's own end tag is finished here. A table end tag or a table part's start tag has
    // only closed the caption and must still be handled by InTable.
    return t.IsEnd(Tag::kCaption);
  }
  if (t.type == TokenType::kEndTag && (t.tag == Tag::kBody || t.tag == Tag::kHtml ||
                                       (IsTablePartTag(t.tag) && t.tag != Tag::kCaption))) {
    return true;
  }
  return InBody(t);
}

bool TreeBuilder::InColumnGroup(TreeToken& t) {
  switch (t.type) {
    case TokenType::kCharacters:
      InsertCharacters(TakeLeadingWhitespace(t));
      if (t.data.empty()) return true;
      break;
    case TokenType::kComment:
      InsertComment(t.data);
      return true;
    case TokenType::kDoctype:
      return true;
    case TokenType::kStartTag:
      if (t.tag == Tag::kHtml) return InBody(t);
      if (t.tag == Tag::kCol) {
        InsertHtmlElement(t, false);
        return true;
      }
      if (t.tag == Tag::kTemplate) return InHead(t);
      break;
    case TokenType::kEndTag:
      if (t.tag == Tag::kColgroup) {
        if (!open_.current()->Is(Tag::kColgroup)) return true;
        PopCurrent();
        mode_ = InsertionMode::kInTable;
        return true;
      }
      if (t.tag == Tag::kCol) return true;
      if (t.tag == Tag::kTemplate) return InHead(t);
      break;
    case TokenType::kEndOfFile:
      return InBody(t);
  }
  // The current element can be something else, since InTemplate enters this mode for a col without
  // creating a colgroup. The token is then dropped, because popping would close the template.
  if (!open_.current()->Is(Tag::kColgroup)) return true;
  PopCurrent();
  mode_ = InsertionMode::kInTable;
  return false;
}

bool TreeBuilder::InTableBody(TreeToken& t) {
  auto clear_to_body = [this] {
    ClearStackBackTo({Tag::kTbody, Tag::kTfoot, Tag::kThead, Tag::kTemplate, Tag::kHtml});
  };
  if (t.type == TokenType::kStartTag) {
    switch (t.tag) {
      case Tag::kTr:
        clear_to_body();
        if (!IsOpen(InsertHtmlElement(t))) return true;
        mode_ = InsertionMode::kInRow;
        return true;
      case Tag::kTh:
      case Tag::kTd:
        clear_to_body();
        // A cell needs a row, so a tr is implied and the cell's token goes on to InRow.
        if (!IsOpen(InsertHtmlElement(TreeToken::StartTag(Tag::kTr)))) return true;
        mode_ = InsertionMode::kInRow;
        return false;
      case Tag::kCaption:
      case Tag::kCol:
      case Tag::kColgroup:
      case Tag::kTbody:
      case Tag::kTfoot:
      case Tag::kThead:
        break;
      default:
        return InTable(t);
    }
  } else if (t.type == TokenType::kEndTag) {
    switch (t.tag) {
      case Tag::kTbody:
      case Tag::kTfoot:
      case Tag::kThead:
        // The section named by the tag must itself be open: a thead end tag inside a tbody is
        // ignored.
        if (!open_.HasInScope(t.tag, Scope::kTable)) return true;
        clear_to_body();
        PopCurrent();
        mode_ = InsertionMode::kInTable;
        return true;
      case Tag::kTable:
        break;
      case Tag::kBody:
      case Tag::kCaption:
      case Tag::kCol:
      case Tag::kColgroup:
      case Tag::kHtml:
      case Tag::kTd:
      case Tag::kTh:
      case Tag::kTr:
        return true;
      default:
        return InTable(t);
    }
  } else {
    return InTable(t);
  }
  // A caption, col, colgroup, tbody, tfoot or thead start tag, or a table end tag.
  if (!open_.HasInScope(Tag::kTbody, Scope::kTable) &&
      !open_.HasInScope(Tag::kThead, Scope::kTable) &&
      !open_.HasInScope(Tag::kTfoot, Scope::kTable)) {
    // No section is open to close, as can happen in a template's contents, so the token is
    // dropped.
    return true;
  }
  clear_to_body();
  // After clear_to_body the section is the current element, so this pop closes exactly that
  // section.
  PopCurrent();
  mode_ = InsertionMode::kInTable;
  return false;
}

bool TreeBuilder::InRow(TreeToken& t) {
  auto clear_to_row = [this] { ClearStackBackTo({Tag::kTr, Tag::kTemplate, Tag::kHtml}); };
  // Closes the row for a token that then goes to the table body.
  auto close_row = [&]() -> bool {
    // Returning true drops the token when there is no row to close, which leaves the stack and the
    // mode untouched.
    if (!open_.HasInScope(Tag::kTr, Scope::kTable)) return true;
    clear_to_row();
    PopCurrent();
    mode_ = InsertionMode::kInTableBody;
    return false;
  };
  if (t.type == TokenType::kStartTag) {
    switch (t.tag) {
      case Tag::kTh:
      case Tag::kTd:
        clear_to_row();
        if (!IsOpen(InsertHtmlElement(t))) return true;
        mode_ = InsertionMode::kInCell;
        // The marker keeps formatting elements opened in the cell apart from those outside;
        // closing the cell clears the list back to it.
        formatting_.PushMarker();
        return true;
      case Tag::kCaption:
      case Tag::kCol:
      case Tag::kColgroup:
      case Tag::kTbody:
      case Tag::kTfoot:
      case Tag::kThead:
      case Tag::kTr:
        return close_row();
      default:
        return InTable(t);
    }
  }
  if (t.type == TokenType::kEndTag) {
    switch (t.tag) {
      case Tag::kTr:
        // The result is ignored because a tr end tag is used up whether or not a row was open.
        close_row();
        return true;
      case Tag::kTable:
        return close_row();
      case Tag::kTbody:
      case Tag::kTfoot:
      case Tag::kThead:
        // Two checks apply: the named section must be in scope here, and close_row then also needs
        // an open row.
        if (!open_.HasInScope(t.tag, Scope::kTable)) return true;
        return close_row();
      case Tag::kBody:
      case Tag::kCaption:
      case Tag::kCol:
      case Tag::kColgroup:
      case Tag::kHtml:
      case Tag::kTd:
      case Tag::kTh:
        return true;
      default:
        return InTable(t);
    }
  }
  return InTable(t);
}

// Closes the open cell when the token does not say whether it is a td or a th, popping up to and
// including the nearer one. A cell must be open, since otherwise the loop empties the stack.
void TreeBuilder::CloseCell() {
  GenerateImpliedEndTags();
  while (!open_.empty()) {
    bool found = open_.current()->Is(Tag::kTd) || open_.current()->Is(Tag::kTh);
    PopCurrent();
    if (found) break;
  }
  formatting_.ClearToLastMarker();
  mode_ = InsertionMode::kInRow;
}

bool TreeBuilder::InCell(TreeToken& t) {
  if (t.type == TokenType::kEndTag) {
    switch (t.tag) {
      case Tag::kTd:
      case Tag::kTh:
        if (!open_.HasInScope(t.tag, Scope::kTable)) return true;
        GenerateImpliedEndTags();
        open_.PopUntil(t.tag);
        formatting_.ClearToLastMarker();
        mode_ = InsertionMode::kInRow;
        return true;
      case Tag::kBody:
      case Tag::kCaption:
      case Tag::kCol:
      case Tag::kColgroup:
      case Tag::kHtml:
        return true;
      case Tag::kTable:
      case Tag::kTbody:
      case Tag::kTfoot:
      case Tag::kThead:
      case Tag::kTr:
        if (!open_.HasInScope(t.tag, Scope::kTable)) return true;
        CloseCell();
        return false;
      default:
        break;
    }
  } else if (t.type == TokenType::kStartTag && IsTablePartTag(t.tag)) {
    // In "<td>a<td>b" the second start tag finds the first cell in scope, closes it and is run
    // again in InRow, which opens the new cell.
    if (!open_.HasInScope(Tag::kTd, Scope::kTable) && !open_.HasInScope(Tag::kTh, Scope::kTable)) {
      return true;
    }
    CloseCell();
    return false;
  }
  return InBody(t);
}

}  // namespace html
