// What a run of setup does with the data files of one step, decided once
// from what the directory holds under their names and from the record the
// run stores: setup carries the plan out, and vok-config check tells it and
// judges whether the disk lets it through. The lines setup says while it
// carries a plan out are here as well, so that what check quotes is what
// setup says.
//
// A step is done when its first file is there: nothing of it is made, and
// every entry of it that is no regular file leaves the board without one it
// can use. Otherwise each file of the step is made, in the table's order; a
// file that is made over one that is there (the message data, for want of an
// index) is made anew, and its bytes go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "setup/data_files.h"
#include "setup/system_record.h"

namespace setup {

enum class FileAction {
  kThere,     // the step is done, and the file stays as it is
  kUnusable,  // the step is done, and the entry is no regular file: the board has none to use
  kMissing,   // the step is done without it: it is made only together with the step's first file
  kMake,      // made where no entry is
  kMakeAnew,  // made anew over the entry that is there, whose bytes go
};

struct PlannedFile {
  const DataFile* data = nullptr;
  // What the directory holds under its name, and what that entry is.
  common::Lookup found;
  FileAction action = FileAction::kMake;
  std::uint32_t bytes = 0;  // the size it has when made, by the record

  // The mode in which it is made: a file made over one that is there
  // replaces it, any other is new.
  common::CreateMode Mode() const {
    return data->made_over ? common::CreateMode::kReplace : common::CreateMode::kNew;
  }
};

struct StepPlan {
  Step step = Step::kMessageBase;
  bool done = false;               // the step's first file is there: nothing is made
  std::vector<PlannedFile> files;  // the step's, in the table's order; the first is its mark

  const PlannedFile& Mark() const { return files.front(); }
  // A file is made anew over one that is there (the step's note says so).
  bool MakesOverPresent() const;
  // A file is made that idxconv converts: a journal left of the one that
  // is gone goes first.
  bool MakesConverted() const;
  // The step is done, but an entry of it is no regular file: the run fails.
  bool LeavesUnusable() const;
};

// What the directory holds under the names of the step's files, in the
// table's order.
std::vector<common::Lookup> LookAtStep(common::FileSystem& fs, Step step);

// The plan of the step, from the entries under its files' names (in the
// table's order, as LookAtStep gives them) and the record the run stores.
StepPlan PlanStep(Step step, std::vector<common::Lookup> entries, const SystemRecord& record);

// The plan of the step by what the directory holds now.
StepPlan PlanStepNow(common::FileSystem& fs, Step step, const SystemRecord& record);

// What setup says, on standard output, as it carries the plan out; the
// lines end in CR LF.
inline constexpr std::string_view kCreationError = "Creation error!";
inline constexpr std::string_view kDiskFull = "Disk full!";
// "A message base already exists"
std::string AlreadyLine(Step step);
// "Creating file ZIBBA.IDX"
std::string CreatingLine(const DataFile& data);
// "ZIBBA.DAT kept as it is": the step's first file could not be made, and
// the one that was to be made anew over this keeps its bytes.
std::string KeptLine(const PlannedFile& file);
// "ZIBBA.IDX removed again": a later file of the step could not be made,
// and the first, which holds nothing yet, goes, so that the step is made
// whole by the next run.
std::string RemovedAgainLine(const PlannedFile& mark);
// On standard error, of an entry of a done step that is no regular file.
std::string UnusableLine(const PlannedFile& file);

}  // namespace setup
