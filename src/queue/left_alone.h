// What the job says of a record of a shared queue that another instance
// has: a line on standard error, and, in place of the status the save left,
// kLeftToAnother, which the summary counts.
#ifndef NEWSBRIEF_QUEUE_LEFT_ALONE_H_
#define NEWSBRIEF_QUEUE_LEFT_ALONE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace queue {

inline constexpr std::string_view kLeftToAnother = "\x01left to another instance";

inline std::string LeftAloneLine(int64_t id) {
  return "newsbrief: record " + std::to_string(id) + ": saved by another instance; left alone\n";
}

}  // namespace queue

#endif  // NEWSBRIEF_QUEUE_LEFT_ALONE_H_
