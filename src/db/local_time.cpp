#include "db/local_time.h"

#include <ctime>

namespace db {

// The text takes 20 characters, which fits the 32-byte buffer with its terminator.
std::string LocalDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(text, n);
}

}  // namespace db
