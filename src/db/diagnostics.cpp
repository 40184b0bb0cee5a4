/*
 * Builds the whole entry in one string and hands it to base::WriteStderr in a single call.
 * LocalDateTime already ends in a space, so the file name follows directly.
 */
#include "db/diagnostics.h"

#include <string>

#include "base/output.h"
#include "db/local_time.h"

namespace db {

void WriteDiagnostic(std::string_view message, std::source_location where) {
  std::string_view file = where.file_name();
  if (size_t slash = file.rfind('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::string line = "[mysql] " + LocalDateTime();
  line.append(file);
  line += ':' + std::to_string(where.line()) + ": ";
  line.append(message);
  line += '\n';
  base::WriteStderr(line);
}

}  // namespace db
