// The MySQL client's own diagnostics, on standard error.
//
// Each line is "[mysql] ", the local date and time, the client source file
// (base name) and line that wrote it, ": " and the message: a broken
// connection's underlying error, or a pooled connection found closed.
#ifndef NEWSBRIEF_DB_DIAGNOSTICS_H_
#define NEWSBRIEF_DB_DIAGNOSTICS_H_

#include <source_location>
#include <string_view>

namespace db {

void WriteDiagnostic(std::string_view message,
                     std::source_location where = std::source_location::current());

}  // namespace db

#endif  // NEWSBRIEF_DB_DIAGNOSTICS_H_
