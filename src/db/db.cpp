#include "db/db.h"

namespace db {

base::MaybeError Open(const ConnectionSettings&) {
  return base::Error{"the database layer is not built yet"};
}

Selected SelectPending(int64_t, std::source_location) { return {}; }

base::MaybeError Save(model::TNew&, std::source_location) {
  return base::Error{"the database layer is not built yet"};
}

}  // namespace db
