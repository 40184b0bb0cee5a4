#include "base/output.h"

#include <cerrno>

#include <unistd.h>

namespace base {

void WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // Nobody is listening; the job goes on.
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void WriteStdout(std::string_view text) { WriteWhole(STDOUT_FILENO, text); }
void WriteStderr(std::string_view text) { WriteWhole(STDERR_FILENO, text); }

}  // namespace base
