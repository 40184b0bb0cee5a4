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
// Cost is linear in the input, also on hostile pages, through two bounds that
// no ordinary page reaches:
// - Depth: the stack of open elements holds at most kMaxOpenElements
//   elements (one more while a script, style, textarea or other text-only
//   element is open). An element opened when it is full is inserted as the
//   standard says but not pushed: it stays empty, what follows goes into the
//   current node, and what opening it would have set up (a new insertion
//   mode, a marker, a template mode, a formatting entry) is not done, so the
//   stack, the modes and the lists stay as consistent as before the tag. What
//   is nested deeper becomes siblings at the deepest level. Pages nested
//   less deeply parse exactly as the standard says.
// - Reopened formatting: the elements that "reconstruct the active formatting
//   elements" creates (the b and i reopened in every new paragraph) number at
//   most kMinReconstructionBudget plus one per 8 input bytes; after that the
//   step does nothing and text goes to the current node.
// - Copied options: the nodes copied into selectedcontent elements number at
//   most kMinCopyBudget plus one per input byte; a copy past that is cut
//   short. Nested selects would otherwise copy copies, doubling per level.
#ifndef NEWSBRIEF_HTML_PARSER_H_
#define NEWSBRIEF_HTML_PARSER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "html/document.h"
#include "html/token.h"

namespace html {

// Watches the head of a page as tree construction meets it, for a parse that
// stops where the head ends (the body or a frameset begins).
class HeadObserver {
 public:
  virtual ~HeadObserver() = default;
  // A meta element that goes into the head, outside any template; parsing
  // stops when this returns true.
  virtual bool MetaInHead(std::span<const Attribute> attributes) = 0;
};

struct ParseOptions {
  // The scripting flag: when set, noscript content is raw text.
  bool scripting = true;
  // When set, only the head is parsed and its meta elements are shown to it;
  // the document is then of no use.
  HeadObserver* head_observer = nullptr;
};

// The bounds described above.
inline constexpr std::size_t kMaxOpenElements = 512;
inline constexpr std::size_t kMinReconstructionBudget = 65536;
inline constexpr std::size_t kMinCopyBudget = 65536;

Document Parse(std::string_view bytes, ParseOptions options);

}  // namespace html

#endif  // NEWSBRIEF_HTML_PARSER_H_
