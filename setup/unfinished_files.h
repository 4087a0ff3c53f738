// What setup keeps so that a run killed or cut off from power part-way
// leaves nothing that the next run would take for finished.
//
// - A new system file is written under the name "ZIBBASYS.NEW", synced, and
//   only then renamed to "ZIBBA.SYS"; a "ZIBBASYS.NEW" that a run left is
//   removed by the next.
// - While the data files of a step (the message base, or the caller file) are
//   made under their own names, the note "SETUP.NEW" names the step. It is
//   synced before the first file is made, and removed only after the step's
//   files are synced and so is the directory. The next run that finds it
//   removes the file whose presence says the step was done (ZIBBA.IDX, or
//   ZIBBA.CLR), so that it makes the step's files anew.
#pragma once

#include <optional>
#include <string>

#include "common/file_system.h"

namespace setup {

inline constexpr char kNewSystemFile[] = "ZIBBASYS.NEW";
inline constexpr char kNoteFile[] = "SETUP.NEW";

enum class Step { kMessageBase, kCallerFile };

// The note's whole text for the step.
const char* NoteText(Step step);

// The step that the note names, when there is a whole note.
std::optional<Step> NotedStep(common::FileSystem& fs);

// Writes the note of the step and syncs it and the directory. False when it
// could not be made; nothing of it is then left.
bool WriteNote(common::FileSystem& fs, Step step);
// Removes the note once the step's files are synced: the directory synced
// first, so that their entries outlast it, and again after.
bool RemoveNote(common::FileSystem& fs);

// What the next run found and did about what a killed run left.
struct CleanUp {
  bool found = false;   // a note or a new system file was there
  std::string removed;  // the files removed, "A and B", or empty
  std::string stuck;    // a file that could not be removed, or empty
};

// Removes what a killed run left: a "ZIBBASYS.NEW", and the file that a whole
// note names, then the note. A note that is not whole (the run was stopped
// while writing it) had no file made after it and is just removed.
CleanUp CleanUpAfterKilledRun(common::FileSystem& fs);

}  // namespace setup
