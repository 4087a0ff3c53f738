// One run of `setup`: the system file opened or made, the record built from
// the carried words, the defaults and the startup file, written back, and the
// missing data files pre-allocated.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "common/file_system.h"
#include "setup/system_record.h"

namespace setup {

// Runs `setup` in the file system's directory. Returns the exit code: 0, or 1
// when the system file cannot be opened, made, read or written.
int Run(common::FileSystem& fs, common::Console& console);

class SetupRun {
 public:
  SetupRun(common::FileSystem& fs, common::Console& console) : fs_(fs), console_(console) {}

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

  common::FileSystem& fs_;
  common::Console& console_;
  BoardSettings settings_;
};

}  // namespace setup
