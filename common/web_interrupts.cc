// Interrupts in the browser: a page has no signals; a call runs to its end.
#include "common/interrupts.h"

namespace common {

ProcessInterrupts::ProcessInterrupts() = default;

int ProcessInterrupts::Pending() const { return 0; }

int EndProcess(int code, const InterruptFlag&) { return code == kInterrupted ? 1 : code; }

}  // namespace common
