// Text as lines, the way the article and the visible text are both given:
// one paragraph, heading, list item or table row a line, a line broken at
// every block boundary and `br`; white space inside a line collapsed to
// single spaces, none at either end, no empty line.
#ifndef NEWSBRIEF_ARTICLE_LINE_WRITER_H_
#define NEWSBRIEF_ARTICLE_LINE_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/document.h"

namespace article {

// 64-bit numbers seen, in an open-addressed table: an insert is a probe or
// two, where a set of nodes would allocate one for each.
class SeenNumbers {
 public:
  // Whether `number` is new; it is seen from now on.
  bool Insert(std::uint64_t number);

 private:
  void Grow();
  std::vector<std::uint64_t> slots_;  // 0 for an empty slot
  size_t used_ = 0;
  bool zero_ = false;  // 0 itself has been seen
};

class LineWriter {
 public:
  LineWriter() = default;
  // With `drop_repeated_lines`, a line of kMinRepeatedLine bytes or more
  // that is already written is not written again: a reader does not read
  // the same paragraph twice (a copy of the article for another screen, a
  // call to action after every section); and a line of up to kMaxBlankLine
  // bytes that shows nothing (zero-width characters only) is not written.
  explicit LineWriter(bool drop_repeated_lines) : drop_repeated_lines_(drop_repeated_lines) {}
  static constexpr size_t kMinRepeatedLine = 25;
  static constexpr size_t kMaxBlankLine = 32;

  // The text of a text node.
  void Text(std::string_view text);
  // An element's start: a `br` breaks the line, a table cell adds a space,
  // a block breaks it. Returns whether the element is a block, whose end
  // must then be marked with Break().
  bool Enter(const html::Node* element);
  void Break() {
    if (in_line_) EndLine();
    in_line_ = false;
    space_ = false;
  }
  // Makes room for `bytes` of text at once.
  void Reserve(size_t bytes) { out_.reserve(bytes); }
  std::string Take();

 private:
  void EndLine();
  // Makes out_ hold at least `bytes` past size_.
  void Room(size_t bytes) {
    if (out_.size() - size_ < bytes) out_.resize(size_ + bytes);
  }

  bool drop_repeated_lines_ = false;
  SeenNumbers lines_;  // hashes of the lines written
  size_t line_start_ = 0;
  // The text written is out_'s first size_ bytes; the rest is room made
  // for the text being written.
  std::string out_;
  size_t size_ = 0;
  bool in_line_ = false;  // the last line has text
  bool space_ = false;    // white space seen since that text
};

// The elements a walk that writes lines has entered, each with whether it is
// a block whose end breaks the line.
class EnteredElements {
 public:
  explicit EnteredElements(LineWriter& writer) : writer_(writer) {}
  // Leaves every element entered that is not `node`'s parent, breaking the
  // line at each block's end.
  void LeaveUntilParentOf(const html::Node* node) {
    while (!open_.empty() && open_.back().element != node->parent()) {
      if (open_.back().block) writer_.Break();
      open_.pop_back();
    }
  }
  void Enter(const html::Node* element) { open_.push_back(Open{element, writer_.Enter(element)}); }
  void Clear() { open_.clear(); }

 private:
  struct Open {
    const html::Node* element;
    bool block;
  };
  LineWriter& writer_;
  std::vector<Open> open_;
};

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_LINE_WRITER_H_
