// One run of `setup`: the system file opened or made, the record built from
// the carried words, the defaults and the startup file, written back, and the
// missing data files pre-allocated.
//
// An interrupt is acted on only where it leaves every file whole: before the
// system file is written, right after it is closed, and during the making of
// a data file, whose step then removes the files it made (they hold nothing
// but fill bytes), so that the next run makes them whole. What a kill or a
// power cut leaves, the next run cleans up first (unfinished_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "common/console.h"
#include "common/file_system.h"
#include "common/program_main.h"
#include "common/progress_line.h"
#include "common/run_context.h"
#include "setup/data_files.h"
#include "setup/system_record.h"
#include "setup/unfinished_files.h"

namespace setup {

// What --help says of setup, and the name the operator types.
std::string AboutText();
inline constexpr common::ProgramText kProgramText{"vok-setup", "usage: vok-setup [-C DIR]\n",
                                                  AboutText};

// Runs `setup` in the context's directory. Returns the exit code: 0, or 1
// when the system file cannot be opened, made, read or written, the startup
// file is there but cannot be read, the directory cannot be listed, or a
// data file could not be made whole ("Creation error!", "Disk full!"), or
// common::kInterrupted when an interrupt stopped it.
int Run(const common::RunContext& context);
// A run that nothing interrupts and whose standard error nobody reads.
int Run(common::FileSystem& fs, common::Console& console);

// A file to pre-allocate: its name, its size in bytes and its fill byte.
struct FileToMake {
  const char* name;
  std::uint32_t size;
  unsigned char fill;
};

class SetupRun {
 public:
  explicit SetupRun(const common::RunContext& context)
      : fs_(context.fs),
        console_(context.out),
        status_(context.status),
        interrupts_(context.interrupts),
        progress_(context.status) {}
  int Run();
  // The message base, "ZIBBA.IDX" and "ZIBBA.DAT", when the index is missing.
  void CreateMessageBase();
  // Removes the undo journal that a conversion of the index that is gone
  // left, and says so on standard error. False when it is still there: the
  // message base is then not made.
  bool RemoveJournalOfTheOldIndex();
  // The caller file "ZIBBA.CLR" when it is missing.
  void CreateCallerFile();
  // Creates the file and fills it with `size` bytes of `fill`, and syncs it.
  // kNew: only where no file of the name is. False when it could not be
  // made ("Creation error!").
  bool Preallocate(const FileToMake& file, common::CreateMode mode = common::CreateMode::kNew);
  // The data file at the size the record asks for.
  bool Preallocate(const DataFile& data, common::CreateMode mode = common::CreateMode::kNew);

 private:
  // Opens or makes the system file and takes over the carried words. Null,
  // with the message printed, when the run must end.
  common::FileHandle OpenSystemFile();
  // Writes the record at the start of the file and closes it; false when any
  // step failed.
  bool WriteSystemFile(common::File& file);
  // True when an interrupt has come and the run is to stop.
  bool Interrupted() const { return interrupts_.Pending() != 0; }
  // Removes the files that the step in hand made, says which, and returns
  // common::kInterrupted.
  int StopStep();
  // Reports and removes what a killed run left.
  void CleanUp();
  // True, with the message printed once, when the directory could not be
  // listed: the run then stops with exit code 1.
  bool DirectoryUnreadable();
  // The step's note, written before its first file is made.
  void BeginStep(Step step);
  // The step's files synced and whole: its note goes.
  void EndStep();

  common::FileSystem& fs_;
  common::Console& console_;
  common::Console& status_;
  const common::InterruptFlag& interrupts_;
  common::ProgressLine progress_;
  BoardSettings settings_;
  // The files that the step in hand has made so far.
  std::vector<std::string> made_;
  // Set when preallocate stopped for an interrupt.
  bool stopped_ = false;
  // The system file is new: it is written under a name of its own and
  // renamed when whole.
  bool new_system_file_ = false;
  // The step in hand has its note.
  bool noted_ = false;
  // The note is the next run's: a step could not be finished or undone.
  bool keep_note_ = false;
  // The directory could not be listed.
  bool directory_failed_ = false;
  // A data file could not be made, or not whole: the run goes on with the
  // next one and ends with exit code 1.
  bool data_failed_ = false;
};

}  // namespace setup
