// The file system of the current directory, through the operating system's
// own calls: posix_file_system.cc or windows_file_system.cc, as CMake chooses.
#pragma once

#include "common/file_system.h"

namespace common {

class OsFileSystem final : public FileSystem {
 public:
  OsFileSystem() = default;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  FileHandle OpenRead(std::string_view name) override;
  FileHandle OpenReadWrite(std::string_view name) override;
  FileHandle Create(std::string_view name, CreateMode mode) override;
  std::optional<std::string> EntryName(std::string_view name) override;
  std::vector<std::string> EntryNames(std::string_view name) override;
  bool Remove(std::string_view name) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool SyncDirectory() override;
  bool ListingFailed() const override { return listing_failed_; }
  // POSIX: stat(2) and faccessat(2) with the effective ids. Windows: the
  // entry's attributes.
  EntryFacts Inspect(std::string_view name) override;
  // POSIX: faccessat(2) of the directory and statvfs(2). Windows:
  // GetDiskFreeSpaceExA.
  DirectoryFacts InspectDirectory() override;
  // POSIX: flock(2) on a descriptor of the directory. Windows: a named mutex
  // of the directory's full path. Either way the board gets no lock file.
  LockTry TryLockDirectory(LockMode mode) override;
  void WaitBeforeRetry(std::chrono::milliseconds pause) override;

 private:
  // The entry of the current directory that the name refers to; none when
  // there is none or the listing failed (then set for good).
  std::optional<std::string> Resolve(std::string_view name);
  // Every entry that matches the name, in the listing's order.
  std::vector<std::string> List(std::string_view name);

  bool listing_failed_ = false;
};

}  // namespace common
