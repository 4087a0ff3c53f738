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
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/outcome.h"
#include "setup/step_note.h"
#include "setup/system_record.h"

namespace setup {

// What the files are that a whole note names: the step's own work, left
// unfinished, only when every byte of each of them is the step's fill (or
// zero, as a sector reads that a power cut kept from the disk) and
// none is longer than the step makes it by the record in ZIBBA.SYS (then
// nothing is lost when they go). The files of a step are one unit: when one
// of them is not the step's own, none is. A file that the step was making
// over one that was there (the note says "anew") counts as its own whatever
// it holds: the step was to empty it.
enum class NotedFile {
  kAbsent,      // the step's first file is not there: nothing tells the step was begun
  kUnfinished,  // the step's own: its first file goes
  kNotAFile,    // no regular file that can be opened for reading
  kUnreadable,  // a read failed
  kLonger,      // longer than the step makes it
  kOtherBytes,  // a byte that is not the step's fill
  kNoRecord,    // ZIBBA.SYS cannot be read: the step's size is not known
};

struct NotedFileFound {
  // The look-up of the step's first file, whose presence says the step was
  // done (its Shown(): as it stands in the directory, or the board's name).
  common::Lookup found;
  NotedFile what = NotedFile::kAbsent;
  // Where another file of the step tells that it is not the step's own: that
  // file, as it stands; empty when the first file tells it itself.
  std::string other;
};

// The files that the note names. `record` is the one in ZIBBA.SYS, by which
// the step made the files; null when ZIBBA.SYS cannot be read.
NotedFileFound ExamineNotedFile(common::FileSystem& fs, const LeftNote& note,
                                const SystemRecord* record);
// Why a file that is not the step's own is not, said of `subject`: "it holds
// bytes ...".
std::string WhyNotTheStepsOwn(NotedFile what, const std::string& subject = "it");

// What a "ZIBBASYS.NEW" is: the program's own only when it is a regular file
// no longer than the record that setup writes into it.
enum class LeftSystemFile {
  kAbsent,
  kOwn,         // it goes
  kNotAFile,    // a directory, a FIFO, a link to nothing: it stays
  kLonger,      // longer than a record: it stays
  kUnreadable,  // its size cannot be told: it stays
};
struct NewSystemFileFound {
  // Its entry first, then names that differ from it only in case (left
  // alone), and what the entry is.
  common::Lookup found;
  LeftSystemFile what = LeftSystemFile::kAbsent;
};
NewSystemFileFound ExamineNewSystemFile(common::FileSystem& fs);
// Why a "ZIBBASYS.NEW" that is not the program's own is not: "it is no
// regular file".
std::string WhyNotSetupsOwn(LeftSystemFile what);

// What the next run found and did.
struct Recovery {
  bool found = false;              // a note or a new system file was there
  std::string removed;             // the files removed, "A and B", or empty
  std::string stuck;               // a file that could not be removed, or empty
  common::IoStatus stuck_because;  // and why not
  // The files kept and why, and what became of the note where no file
  // removed says it: "ZIBBA.CLR kept, since ...; SETUP.NEW removed", or empty.
  std::string kept;
  // Entries whose names differ only in case from the note's or the new
  // system file's, each with the one it differs from: left alone.
  std::vector<std::pair<std::string, std::string>> twins;
};

// Removes a "ZIBBASYS.NEW" that is the program's own (anything else stays),
// and the first file of the step that a whole note names when the step's
// files are its own, then the note. A note that is not
// whole (the run was stopped while writing it) had no file made after it and
// is just removed.
Recovery RecoverFromKilledRun(common::FileSystem& fs);

}  // namespace setup
