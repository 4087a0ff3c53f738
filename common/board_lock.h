// Runs of the tools take turns on a board directory: each holds the
// directory's lock for its whole run, and one that finds it held waits.
#pragma once

#include "common/file_system.h"
#include "common/run_context.h"

namespace common {

// The line on standard error of a run that has to wait.
inline constexpr char kWaitingLine[] = "waiting for another run in this directory to finish\n";

// Takes the lock of the context's directory for the rest of the run, saying
// so on the status console when it has to wait. Where there are no locks the
// run goes on without one. False only when an interrupt came while waiting.
bool LockBoard(const RunContext& context, LockMode mode);

}  // namespace common
