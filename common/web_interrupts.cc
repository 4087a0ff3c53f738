// Interrupts in the browser: a page has no signals; a call runs to its end.
#include "common/interrupts.h"

namespace common {

ProcessInterrupts::ProcessInterrupts() = default;

int ProcessInterrupts::Pending() const { return 0; }

int EndProcess(const Outcome& outcome, const InterruptFlag&) { return outcome.ExitCode(); }

}  // namespace common
