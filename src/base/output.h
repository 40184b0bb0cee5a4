// Writing whole lines to the console.
//
// Every line the job prints (progress lines, the generator's failure line,
// the database log entries) is handed to the kernel whole, with no stdio
// buffering in between, so that lines from different parts never interleave
// and nothing is lost if the process ends abruptly. A failed write is ignored:
// the job goes on whether or not anyone reads its output.
#ifndef NEWSBRIEF_BASE_OUTPUT_H_
#define NEWSBRIEF_BASE_OUTPUT_H_

#include <string_view>

namespace base {

// Writes all of `text` to file descriptor `fd` in one write call (more only
// when the kernel accepts part of it). Errors are ignored.
void WriteWhole(int fd, std::string_view text);

// The same, on standard output and standard error.
void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);

}  // namespace base

#endif  // NEWSBRIEF_BASE_OUTPUT_H_
