// A value bound to a statement: a text (byte string) or a signed 64-bit
// integer, the only kinds the news store's statements carry.
#ifndef NEWSBRIEF_DB_SQL_VALUE_H_
#define NEWSBRIEF_DB_SQL_VALUE_H_

#include <cstdint>
#include <string_view>
#include <variant>

namespace db {

using Value = std::variant<std::string_view, int64_t>;

}  // namespace db

#endif  // NEWSBRIEF_DB_SQL_VALUE_H_
