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
//
// A note or a new system file may outlive the run that left it (a backup put
// back, the board run in between, a file put there by hand): the next run
// removes only what it can show to be that run's work, so that nothing is
// lost. What it cannot, it keeps and says so; a note is then removed, and
// the run goes on as if there had been none.
#pragma once

#include <optional>
#include <string>

#include "common/board_layout.h"
#include "common/file_system.h"
#include "setup/system_record.h"

namespace setup {

using common::kNewSystemFile;
using common::kNoteFile;

enum class Step { kMessageBase, kCallerFile };

// The note's whole text for the step.
std::string NoteText(Step step);

// The step that the note names, when there is a whole note.
std::optional<Step> NotedStep(common::FileSystem& fs);

// Writes the note of the step and syncs it and the directory. False when it
// could not be made; nothing of it is then left.
bool WriteNote(common::FileSystem& fs, Step step);
// Removes the note once the step's files are synced: the directory synced
// first, so that their entries outlast it, and again after.
bool RemoveNote(common::FileSystem& fs);

// What the file is that a whole note names: the step's own work, left
// unfinished, only when every byte of it is the step's fill and it is no
// longer than the step makes it by the record in ZIBBA.SYS (then nothing is
// lost when it goes).
enum class NotedFile {
  kAbsent,      // there is none
  kUnfinished,  // the step's own: it goes
  kNotAFile,    // no regular file that can be opened for reading
  kUnreadable,  // a read failed
  kLonger,      // longer than the step makes it
  kOtherBytes,  // a byte that is not the step's fill
  kNoRecord,    // ZIBBA.SYS cannot be read: the step's size is not known
};

struct NotedFileFound {
  std::string name;  // as it stands in the directory, or the board's name
  NotedFile what = NotedFile::kAbsent;
};

// The file that the step's note names. `record` is the one in ZIBBA.SYS, by
// which the step made the file; null when ZIBBA.SYS cannot be read.
NotedFileFound ExamineNotedFile(common::FileSystem& fs, Step step, const SystemRecord* record);
// Why a file that is not the step's own is not: "it holds bytes ...".
std::string WhyNotTheStepsOwn(NotedFile what);

// True when the name "ZIBBASYS.NEW" stands for a regular file, as the one a
// run makes is: anything else is not the program's.
bool NewSystemFileIsOurs(common::FileSystem& fs);

// What the next run found and did about what a killed run left.
struct CleanUp {
  bool found = false;   // a note or a new system file was there
  std::string removed;  // the files removed, "A and B", or empty
  std::string stuck;    // a file that could not be removed, or empty
  std::string kept;     // the files kept and why: "ZIBBA.CLR kept, since ...", or empty
};

// Removes what a killed run left: a "ZIBBASYS.NEW", and the file that a whole
// note names when it is the step's own, then the note. A note that is not
// whole (the run was stopped while writing it) had no file made after it and
// is just removed.
CleanUp CleanUpAfterKilledRun(common::FileSystem& fs);

}  // namespace setup
