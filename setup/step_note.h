// The note "SETUP.NEW", by which a run killed or cut off from power while it
// makes the board's data files leaves nothing that the next run would take
// for finished. The data files are made in steps (the message base, then the
// caller file); while a step makes its files under their own names, the note
// names the step. It is synced before the step's first file is made, and
// removed only after the step's files are synced and so is the directory.
// The next run that finds a whole note removes the file whose presence says
// that the step was done, so that it makes the step's files anew.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_layout.h"
#include "common/file_system.h"
#include "common/outcome.h"
#include "setup/data_files.h"

namespace setup {

using common::kNoteFile;

// The step's files as messages give them: "ZIBBA.IDX and ZIBBA.DAT".
std::string FilesOf(Step step);
// The note's whole text: "setup is making " and the step's files, and
// " anew" where the step makes a file over one that is there (its bytes are
// to go, whatever they are), CR LF.
std::string NoteText(Step step, bool over_present);

// A note as a run finds it.
struct LeftNote {
  // The note's entry first, then entries whose names differ from it only in
  // case (left alone), and what the entry is.
  common::Lookup found;
  std::optional<Step> step;   // the step that the note names, when it is whole
  bool over_present = false;  // the step was making a file over one that was there
};
LeftNote ReadNote(common::FileSystem& fs);

// Removes the note once the step's files are synced: the directory synced
// first, so that their entries outlast it, and again after.
common::IoStatus RemoveNote(common::FileSystem& fs);

// The note of the run's steps, one step at a time.
class StepNote {
 public:
  explicit StepNote(common::FileSystem& fs) : fs_(fs) {}
  // Writes the note of the step and syncs it and the directory, before the
  // step's first file is made. Without it (a directory that takes no new
  // file, a full disk) the step is made as it always was, and nothing of the
  // note is left; its own files then say what went wrong. A note kept for
  // the next run is not written over.
  void Begin(Step step, bool over_present = false);
  // The step's files are synced and whole: the note goes.
  void Commit();
  // The step could be neither finished nor undone: the note stays for the
  // next run to act on.
  void Keep() { kept_ = true; }

 private:
  common::FileSystem& fs_;
  bool noted_ = false;  // the step in hand has its note
  bool kept_ = false;
};

}  // namespace setup
