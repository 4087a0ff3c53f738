// A directory through the operating system's own calls: the current one,
// or one held open. posix_file_system.cc or windows_file_system.cc, as
// CMake chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/directory.h"

namespace common {

class OsFileSystem final : public Directory {
 public:
  // The process's current directory, whichever it is at each call.
  OsFileSystem() = default;
  ~OsFileSystem() override;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  // The directory at `path`, held open from now on: every call names its
  // entries through that handle, whatever the current directory is or
  // becomes, and the current directory stays as it is. POSIX: a descriptor
  // of the directory, and openat(2) and its kin. Windows: a handle of the
  // directory, which keeps it from being moved or removed, and its full path
  // as the handle names it. None when it cannot be opened, and `status`
  // says why, as ChangeDirectory's does.
  static std::unique_ptr<OsFileSystem> Open(const std::string& path, IoStatus* status);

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

  // The entry's size and modification time (nanoseconds since the epoch, or
  // the system's own count), a link followed: what tells that a file is as
  // it was. False where they cannot be told.
  bool Stamp(std::string_view entry, std::uint64_t* size, std::int64_t* modified);

 private:
  explicit OsFileSystem(std::intptr_t handle);
  // The directory's descriptor or handle; -1 for the current directory.
  std::intptr_t handle_ = -1;
  // Windows: the directory's full path, with a separator at its end, that
  // each entry's name is put after; empty for the current directory.
  std::string path_;
};

}  // namespace common
