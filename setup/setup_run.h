// One run of `setup`: the system file opened or made, the record built from
// the carried words, the defaults and the startup file, written back, and the
// missing data files pre-allocated.
//
// An interrupt is acted on only where it leaves every file whole: before the
// system file is written, right after it is closed, and during the making of
// a data file, whose step then removes the files it made (they hold nothing
// but fill bytes), so that the next run makes them whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_system.h"
#include "common/progress_line.h"
#include "common/run_context.h"
#include "setup/system_record.h"

namespace setup {

// The board's files, by the names that setup gives them.
inline constexpr char kStartupFile[] = "VOK.SET";
inline constexpr char kSystemFile[] = "ZIBBA.SYS";
inline constexpr char kIndexFile[] = "ZIBBA.IDX";
inline constexpr char kDataFile[] = "ZIBBA.DAT";
inline constexpr char kCallerFile[] = "ZIBBA.CLR";

// The sizes at which setup makes the data files for the record: 120 bytes a
// message in the index, message_size a message in the data file, 140 bytes a
// caller.
std::uint32_t index_file_size(const SystemRecord& record);
std::uint32_t data_file_size(const SystemRecord& record);
std::uint32_t caller_file_size(const SystemRecord& record);

// Runs `setup` in the context's directory. Returns the exit code: 0, or 1
// when the system file cannot be opened, made, read or written, or
// common::kInterrupted when an interrupt stopped it.
int Run(const common::RunContext& context);
// A run that nothing interrupts and whose standard error nobody reads.
int Run(common::FileSystem& fs, common::Console& console);

class SetupRun {
 public:
  explicit SetupRun(const common::RunContext& context)
      : fs_(context.fs),
        console_(context.out),
        interrupts_(context.interrupts),
        progress_(context.status) {}
  int Run();
  // The message base, "ZIBBA.IDX" and "ZIBBA.DAT", when the index is missing.
  void create_message_base();
  // The caller file "ZIBBA.CLR" when it is missing.
  void create_caller_file();
  // Creates the file and fills it with `size` bytes of `fill`.
  void preallocate(const char* name, std::uint32_t size, unsigned char fill);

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

  common::FileSystem& fs_;
  common::Console& console_;
  const common::InterruptFlag& interrupts_;
  common::ProgressLine progress_;
  BoardSettings settings_;
  // The files that the step in hand has made so far.
  std::vector<std::string> made_;
  // Set when preallocate stopped for an interrupt.
  bool stopped_ = false;
};

}  // namespace setup
