// The batch select, given up when a stop comes while it waits.
//
// The select may wait on the database for as long as the server lets it (a
// table lock another client holds waits up to lock_wait_timeout, a day by
// default). Nothing has started while it waits, so a stop then loses
// nothing, and the job should end at once rather than when the lock goes.
#ifndef NEWSBRIEF_PASS_SELECT_UNLESS_STOPPED_H_
#define NEWSBRIEF_PASS_SELECT_UNLESS_STOPPED_H_

#include <functional>
#include <optional>

#include "db/db.h"

// Runs `select` on a thread of its own while this thread watches for a stop
// signal (base::StopFd()). Returns what it gave, or nothing when a stop came
// first (also one that came before the call: then it is not run). A select
// given up goes on waiting on its thread, holding a connection of the
// process's database handle: the process must then end with std::_Exit(),
// never through exit()'s destructors, which would take the handle from under
// it. Where no thread can be had, `select` runs here, unwatched.
std::optional<db::Selected> SelectUnlessStopped(std::function<db::Selected()> select);

#endif  // NEWSBRIEF_PASS_SELECT_UNLESS_STOPPED_H_
