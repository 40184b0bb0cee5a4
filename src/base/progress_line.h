// The job's progress lines on standard output.
#ifndef NEWSBRIEF_BASE_PROGRESS_LINE_H_
#define NEWSBRIEF_BASE_PROGRESS_LINE_H_

#include <initializer_list>
#include <string>
#include <string_view>

// One progress line: the tag, each operand after one space, one LF ("finish
// 42 BRIEF Activated\n"). An empty operand still gets its space.
inline std::string ProgressLine(std::string_view tag,
                                std::initializer_list<std::string_view> operands = {}) {
  std::string line(tag);
  for (std::string_view operand : operands) line.append(1, ' ').append(operand);
  line += '\n';
  return line;
}

#endif  // NEWSBRIEF_BASE_PROGRESS_LINE_H_
