// Text as lines, the way the article and the visible text are both given:
// one paragraph, heading, list item or table row a line, a line broken at
// every block boundary and `br`; white space inside a line collapsed to
// single spaces, none at either end, no empty line.
#ifndef NEWSBRIEF_ARTICLE_LINE_WRITER_H_
#define NEWSBRIEF_ARTICLE_LINE_WRITER_H_

#include <string>
#include <string_view>

#include "html/document.h"

namespace article {

class LineWriter {
 public:
  // The text of a text node.
  void Text(std::string_view text);
  // An element's start: a `br` breaks the line, a table cell adds a space,
  // a block breaks it. Returns whether the element is a block, whose end
  // must then be marked with Break().
  bool Enter(const html::Node* element);
  void Break() {
    if (in_line_) out_ += '\n';
    in_line_ = false;
    space_ = false;
  }
  std::string Take();

 private:
  std::string out_;
  bool in_line_ = false;  // the last line has text
  bool space_ = false;    // white space seen since that text
};

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_LINE_WRITER_H_
