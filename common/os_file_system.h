// The file system of the current directory, through the operating system's
// own calls: posix_file_system.cc or windows_file_system.cc, as CMake chooses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace common {

class OsFileSystem final : public FileSystem {
 public:
  OsFileSystem() = default;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  Opened OpenRead(std::string_view name) override;
  Opened OpenReadWrite(std::string_view name) override;
  Opened Create(std::string_view name, CreateMode mode) override;
  Lookup Find(std::string_view name) override;
  Outcome Remove(std::string_view name) override;
  Outcome Rename(std::string_view from, std::string_view to) override;
  Outcome SyncDirectory() override;
  // POSIX: stat(2) and faccessat(2) with the effective ids. Windows: the
  // entry's attributes.
  EntryFacts Inspect(std::string_view name) override;
  // POSIX: faccessat(2) of the directory, statvfs(2) (free space and free
  // inodes) and getrlimit(2)'s RLIMIT_FSIZE. Windows: GetDiskFreeSpaceExA,
  // and neither a file-size limit nor a count of entries.
  DirectoryFacts InspectDirectory() override;
  // POSIX: flock(2) on a descriptor of the directory. Windows: a named mutex
  // of the directory's full path. Either way the board gets no lock file.
  LockTry TryLockDirectory(LockMode mode) override;
  void WaitBeforeRetry(std::chrono::milliseconds pause) override;

 private:
  // Every entry of the current directory that matches the name, in the
  // listing's order; or unlisted, and why.
  struct Listing {
    std::vector<std::string> entries;
    Outcome status = Outcome::Ok();
  };
  static Listing List(std::string_view name);
  // The platform's removal of an entry, and its renaming to a name that
  // the look-up found free (never replacing a file).
  static Outcome RemoveEntry(const std::string& entry);
  static Outcome RenameEntry(const std::string& entry, const std::string& to);
};

}  // namespace common
