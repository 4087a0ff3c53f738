// The current directory, through the operating system's own calls:
// posix_file_system.cc or windows_file_system.cc, as CMake chooses.
#pragma once

#include "common/directory.h"

namespace common {

class OsFileSystem final : public Directory {
 public:
  OsFileSystem() = default;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  Listing List() override;
  Opened OpenRead(std::string_view entry) override;
  Opened OpenReadWrite(std::string_view entry) override;
  Opened Create(std::string_view entry, CreateMode mode) override;
  IoStatus Remove(std::string_view entry) override;
  IoStatus Rename(std::string_view entry, std::string_view to) override;
  IoStatus SyncDirectory() override;
  // POSIX: stat(2) and faccessat(2) with the effective ids. Windows: the
  // entry's attributes.
  EntryFacts Inspect(std::string_view entry) override;
  // POSIX: faccessat(2) of the directory, statvfs(2) (free space and free
  // inodes) and getrlimit(2)'s RLIMIT_FSIZE. Windows: GetDiskFreeSpaceExA,
  // and neither a file-size limit nor a count of entries.
  DirectoryFacts InspectDirectory() override;
  // POSIX: flock(2) on a descriptor of the directory. Windows: a named mutex
  // of the directory's full path. Either way the board gets no lock file.
  LockTry TryLockDirectory(LockMode mode) override;
  void WaitBeforeRetry(std::chrono::milliseconds pause) override;
};

}  // namespace common
