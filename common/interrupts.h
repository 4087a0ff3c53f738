// Interrupts asked for by the operator: Ctrl-C, `kill`, a closed terminal.
// They never end a run on the spot. The signal is only recorded, and a run
// looks at it at the points where stopping leaves every board file whole;
// the program then ends by that signal, as the shell expects.
#pragma once

#include "common/outcome.h"

namespace common {

class InterruptFlag {
 public:
  virtual ~InterruptFlag() = default;
  // The signal number of the first interrupt asked for, or 0.
  virtual int Pending() const = 0;
};

// Never set: for runs that nothing interrupts.
class NoInterrupts final : public InterruptFlag {
 public:
  int Pending() const override { return 0; }
};

// The flag of work that nothing interrupts.
inline const NoInterrupts kNeverInterrupted;

// The process's own interrupts (SIGINT, SIGTERM and SIGHUP on POSIX), caught
// and recorded from the moment this is made. Make one per process.
class ProcessInterrupts final : public InterruptFlag {
 public:
  ProcessInterrupts();
  int Pending() const override;
};

// The process's exit: the outcome's exit code, or, when the run was
// interrupted, the end by the recorded signal (so a shell sees 128 + n).
int EndProcess(const Outcome& outcome, const InterruptFlag& interrupts);

}  // namespace common
