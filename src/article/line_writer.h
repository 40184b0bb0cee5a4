// Text as lines, the way the article and the visible text are both given:
// one paragraph, heading, list item or table row a line, a line broken at
// every block boundary and `br`; white space inside a line collapsed to
// single spaces, none at either end, no empty line.
#ifndef NEWSBRIEF_ARTICLE_LINE_WRITER_H_
#define NEWSBRIEF_ARTICLE_LINE_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "html/document.h"

namespace article {

class LineWriter {
 public:
  LineWriter() = default;
  // With `drop_repeated_lines`, a line of kMinRepeatedLine bytes or more
  // that is already written is not written again: a reader does not read
  // the same paragraph twice (a copy of the article for another screen, a
  // call to action after every section).
  explicit LineWriter(bool drop_repeated_lines) : drop_repeated_lines_(drop_repeated_lines) {}
  static constexpr size_t kMinRepeatedLine = 25;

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

  bool drop_repeated_lines_ = false;
  std::unordered_set<std::uint64_t> lines_;  // hashes of the lines written
  size_t line_start_ = 0;
  std::string out_;
  bool in_line_ = false;  // the last line has text
  bool space_ = false;    // white space seen since that text
};

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_LINE_WRITER_H_
