// The news store: the process-wide database handle and the two statements a
// pass uses.
//
// Open() runs once at start-up and keeps the handle for the whole process; it
// is never closed. SelectPending() and Save() go through that handle. Failed
// and slow statements are logged on standard output, attributed to the line
// of the caller (`where`, which defaults to the calling line).
#ifndef NEWSBRIEF_DB_DB_H_
#define NEWSBRIEF_DB_DB_H_

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/t_news.h"

namespace db {

struct ConnectionSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 3306;
  std::string user = "root";
  std::string password;  // a secret: never printed
  std::string database = "rental";
  std::string charset = "utf8";  // may list several, separated by commas
};

// Opens the process-wide handle. On failure logs the opening-failure entry and
// returns the error; the caller then ends the process.
base::MaybeError Open(const ConnectionSettings& settings);

// The records a pass handles: at most `limit` with status "Pending", lowest id
// first. On failure the list is empty (or holds the rows read before it).
struct Selected {
  std::vector<model::TNew> records;
  base::MaybeError error;
};
Selected SelectPending(int64_t limit, std::source_location where = std::source_location::current());

// Writes url, brief, status and content back to the row with the record's id,
// in a transaction of its own. Returns the error, none on success.
base::MaybeError Save(model::TNew& record,
                      std::source_location where = std::source_location::current());

}  // namespace db

#endif  // NEWSBRIEF_DB_DB_H_
