// Whether the connection can carry the text of the columns a save writes.
//
// A save writes `url` and `content` back as the select read them. When the
// connection's character set holds less than a column's (utf8, three bytes
// at most, over a utf8mb4 column holding emoji), the server hands such
// characters out as "?" and the save stores the "?" in their place: the run
// would change text it never replaced. So the store refuses to open then.
#ifndef NEWSBRIEF_DB_TEXT_COLUMNS_H_
#define NEWSBRIEF_DB_TEXT_COLUMNS_H_

#include <string_view>

#include "base/error.h"
#include "db/connection.h"

namespace db {

// Whether every text a column in character set `column` may hold comes
// through a connection in character set `connection` unchanged, both ways.
// Names as the server reports them ("utf8mb4", "utf8mb3" or "utf8",
// "latin1", ...); an empty name (no character set: a binary column, or no
// conversion of results) and "binary" pass bytes as they are. utf8mb4 holds
// every character set's text, utf8mb3 every one without characters beyond
// U+FFFF, and every character set holds ascii. For other pairs only the same
// character set counts as carrying it.
bool Carries(std::string_view connection, std::string_view column);

// Looks up the character sets of `t_news`'s `url`, `brief`, `status` and
// `content` in the connection's default database and fails, naming the
// first column the connection's character set (client and results alike)
// cannot carry. A table that is not there passes: the select will say so.
base::MaybeError CheckTextColumns(Connection& connection);

}  // namespace db

#endif  // NEWSBRIEF_DB_TEXT_COLUMNS_H_
