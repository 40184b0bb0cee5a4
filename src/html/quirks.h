// The document's quirks mode, as decided by its doctype token.
#ifndef NEWSBRIEF_HTML_QUIRKS_H_
#define NEWSBRIEF_HTML_QUIRKS_H_

#include "html/document.h"
#include "html/token.h"

namespace html {

QuirksMode QuirksModeForDoctype(const Token& doctype);

}  // namespace html

#endif  // NEWSBRIEF_HTML_QUIRKS_H_
