// The html5lib test format of a document tree ("| <html>", two spaces per
// level, sorted attributes, "svg "/"math " prefixes, template "content").
#ifndef NEWSBRIEF_TESTS_HTML_TREE_DUMP_H_
#define NEWSBRIEF_TESTS_HTML_TREE_DUMP_H_

#include <string>

#include "html/document.h"

// One line per node under `root` (not `root` itself), each ending in LF.
// Iterative, so any depth is fine.
std::string DumpTree(const html::Node* root);

#endif  // NEWSBRIEF_TESTS_HTML_TREE_DUMP_H_
