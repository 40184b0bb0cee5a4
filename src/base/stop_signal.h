// A graceful stop on SIGTERM (systemctl stop, a shutdown) or SIGINT (Ctrl-C).
//
// The first of either is only noted: the job sees it through StopSignal()
// and, since StopFd() turns readable, wakes from its poll at once. A second
// one ends the process straight away, killed by that signal.
#ifndef NEWSBRIEF_BASE_STOP_SIGNAL_H_
#define NEWSBRIEF_BASE_STOP_SIGNAL_H_

#include <string>

namespace base {

// Installs the handlers. Call once, before any thread or child is started.
void CatchStopSignals();

// The signal that asked for the stop; 0 while none has.
int StopSignal();

// Readable once a stop has been asked for; -1 before CatchStopSignals().
int StopFd();

// "SIGTERM", "SIGINT", ...
std::string SignalName(int signal);

}  // namespace base

#endif  // NEWSBRIEF_BASE_STOP_SIGNAL_H_
