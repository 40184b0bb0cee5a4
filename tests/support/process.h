// Runs a program as a separate process, as a user would: its own environment,
// standard output and standard error captured apart, a bound on its run time.
#ifndef NEWSBRIEF_TESTS_SUPPORT_PROCESS_H_
#define NEWSBRIEF_TESTS_SUPPORT_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int exit_status = -1;    // the exit status, or -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  bool timed_out = false;  // killed after the bound
  std::string out;         // standard output
  std::string err;         // standard error
  std::chrono::milliseconds elapsed{0};
};

// Called while the program runs, with its process id and what it has written
// so far (standard output, standard error): at least every 50 ms and after
// each read. A test sends signals from it.
using WatchOutput = std::function<void(pid_t pid, const std::string& out, const std::string& err)>;

// Runs `program` with `args` and exactly the environment `env` (nothing is
// inherited), standard input empty. Kills it after `bound`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds bound, const WatchOutput& watch = nullptr);

}  // namespace testsupport

#endif  // NEWSBRIEF_TESTS_SUPPORT_PROCESS_H_
