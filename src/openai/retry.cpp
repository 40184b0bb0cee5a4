#include "openai/retry.h"

namespace openai {

std::optional<std::chrono::milliseconds> RetryWait(const ChatFailure&, int, double) {
  return std::nullopt;
}

}  // namespace openai
