// What the server's version text ("SELECT VERSION()") tells the store.
#ifndef NEWSBRIEF_DB_SERVER_VERSION_H_
#define NEWSBRIEF_DB_SERVER_VERSION_H_

#include <string_view>

namespace db {

// Whether a write can return values (INSERT ... RETURNING): a MariaDB server
// of version 10.5 or later. Versions are compared number by number at the
// dots, each part by its leading digits; the first differing part decides.
bool CanReturnValues(std::string_view version);

}  // namespace db

#endif  // NEWSBRIEF_DB_SERVER_VERSION_H_
