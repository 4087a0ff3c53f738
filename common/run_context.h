// What a run of one of the programs works with: the board's directory, the
// two standard streams and the operator's interrupts. `main` makes the
// process's own; tests hand in fakes.
#pragma once

#include "common/console.h"
#include "common/directory.h"
#include "common/interrupts.h"

namespace common {

struct RunContext {
  Directory& directory;  // listed once by the run, for its files by name
  Console& out;          // standard output: the program's messages and listings
  Console& status;       // standard error: progress and waiting lines
  const InterruptFlag& interrupts;
};

}  // namespace common
