// What the next run does about what a run killed or cut off from power
// part-way left: a new system file that never got its name
// (new_system_file.h) and a step of data files that a note names as
// unfinished (step_note.h). Either is removed, so that the run makes it anew.
#pragma once

#include <string>

#include "common/file_system.h"
#include "common/outcome.h"

namespace setup {

// What the next run found and did.
struct Recovery {
  bool found = false;   // a note or a new system file was there
  std::string removed;  // the files removed, "A and B", or empty
  std::string stuck;    // a file that could not be removed, or empty
  // Unlisted when the directory could not be listed; then nothing more was
  // done.
  common::Outcome outcome = common::Outcome::Ok();
};

// Removes a "ZIBBASYS.NEW", and the file that a whole note names, then the
// note. A note that is not whole (the run was stopped while writing it) had
// no file made after it and is just removed.
Recovery RecoverFromKilledRun(common::FileSystem& fs);

}  // namespace setup
