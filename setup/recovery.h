// What the next run does about what a run killed or cut off from power
// part-way left: a new system file that never got its name
// (new_system_file.h) and a step of data files that a note names as
// unfinished (step_note.h). Either is removed, so that the run makes it anew.
//
// A note or a new system file may outlive the run that left it (a backup put
// back, the board run in between, a file put there by hand): the next run
// removes only what it can show to be that run's work, so that nothing is
// lost. What it cannot, it keeps and says so; a note is then removed, and
// the run goes on as if there had been none.
#pragma once

#include <string>

#include "common/file_system.h"
#include "common/outcome.h"
#include "setup/step_note.h"
#include "setup/system_record.h"

namespace setup {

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
  kUnlisted,    // the directory could not be listed: nothing is known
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

// What the next run found and did.
struct Recovery {
  bool found = false;   // a note or a new system file was there
  std::string removed;  // the files removed, "A and B", or empty
  std::string stuck;    // a file that could not be removed, or empty
  std::string kept;     // the files kept and why: "ZIBBA.CLR kept, since ...", or empty
  // Unlisted when the directory could not be listed; then nothing more was
  // done.
  common::Outcome outcome = common::Outcome::Ok();
};

// Removes a "ZIBBASYS.NEW" that is a regular file, as the one a run makes is
// (anything else is not the program's, and stays), and the file that a whole
// note names when it is the step's own, then the note. A note that is not
// whole (the run was stopped while writing it) had no file made after it and
// is just removed.
Recovery RecoverFromKilledRun(common::FileSystem& fs);

}  // namespace setup
