// Runs of the tools take turns on a board directory: each holds the
// directory's lock for its whole run, and one that finds it held waits.
#pragma once

#include <chrono>

#include "common/directory.h"
#include "common/run_context.h"

namespace common {

// The line on standard error of a run that has to wait.
inline constexpr char kWaitingLine[] = "waiting for another run in this directory to finish\n";

// How long a waiting run sleeps between two tries: an interrupt is seen
// within that time.
inline constexpr std::chrono::milliseconds kLockRetry{20};

// The lock of a run, for as long as the run holds this.
struct BoardLock {
  bool interrupted = false;  // an interrupt came while waiting: nothing is held
  LockHandle lock;           // null where the directory offers no locks
};

// Takes the lock of the context's directory: tries it, and while another run
// holds it, says so once on the status console, looks at the interrupt flag
// and tries again every kLockRetry. Where there are no locks the run goes on
// without one.
BoardLock LockBoard(const RunContext& context, LockMode mode);

}  // namespace common
