// The table of named character references (generated into
// named_entities.cpp by tools/gen_named_entities.py).
#ifndef NEWSBRIEF_HTML_NAMED_ENTITIES_H_
#define NEWSBRIEF_HTML_NAMED_ENTITIES_H_

#include <cstddef>
#include <string_view>

namespace html {

struct NamedEntity {
  std::string_view name;   // without the leading '&'; some end in ';'
  std::string_view value;  // UTF-8
};

// Sorted by name, byte by byte.
extern const NamedEntity kNamedEntities[];
extern const size_t kNamedEntityCount;

}  // namespace html

#endif  // NEWSBRIEF_HTML_NAMED_ENTITIES_H_
