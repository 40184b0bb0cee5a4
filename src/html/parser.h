// Parsing a page: bytes in, document tree out.
//
//   html::Document doc = html::Parse(page, {});
//   if (const html::Node* body = doc.body()) ...
//
// The bytes are taken as UTF-8 without charset detection; parsing follows the
// HTML standard's tokenizer and tree construction for a whole document and
// never fails: any input yields a document with an html element (and a body,
// unless it is a frameset document). See document.h for reading the tree.
//
// Cost is linear in the input. Very deep pages are flattened: the stack of
// open elements holds at most kMaxOpenElements elements, and an element opened
// when it is full takes the place of the current node (which is closed), so
// nodes nested deeper than that become siblings at the deepest level.
#ifndef NEWSBRIEF_HTML_PARSER_H_
#define NEWSBRIEF_HTML_PARSER_H_

#include <cstddef>
#include <string_view>

#include "html/document.h"

namespace html {

struct ParseOptions {
  // The scripting flag: when set, noscript content is raw text.
  bool scripting = true;
};

// The depth bound described above; pages nested less deep parse exactly as
// the standard says.
inline constexpr std::size_t kMaxOpenElements = 512;

Document Parse(std::string_view bytes, ParseOptions options);

}  // namespace html

#endif  // NEWSBRIEF_HTML_PARSER_H_
