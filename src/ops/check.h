// newsbrief --check: tests a set-up without running the job.
//
// Each check prints one line on standard output, in one of three forms:
//   check NAME: ok (DETAIL)
//   check NAME: FAIL CAUSE
//   check NAME: not checked (WHY)
// The checks read and ask, never write: no row is changed, no brief is asked
// for, no database log entry is written, no secret is shown. Each is bounded
// by kCheckBound; one that runs out of time fails and is left behind (the
// checks that need what it was making are not checked), and the others go on.
#ifndef NEWSBRIEF_OPS_CHECK_H_
#define NEWSBRIEF_OPS_CHECK_H_

#include <chrono>

#include "config/settings.h"

namespace ops {

inline constexpr std::chrono::seconds kCheckBound{30};

// Runs every check and returns the exit status: 0 when none failed, 1 otherwise.
int RunCheck(const Settings& settings);

}  // namespace ops

#endif  // NEWSBRIEF_OPS_CHECK_H_
