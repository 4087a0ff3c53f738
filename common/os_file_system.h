// The file system of the current directory, through the operating system's
// own calls: posix_file_system.cc or windows_file_system.cc, as CMake chooses.
#pragma once

#include <cstdint>

#include "common/file_system.h"

namespace common {

class OsFileSystem final : public FileSystem {
 public:
  OsFileSystem() = default;
  ~OsFileSystem() override;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  FileHandle OpenRead(std::string_view name) override;
  FileHandle OpenReadWrite(std::string_view name) override;
  FileHandle Create(std::string_view name, CreateMode mode) override;
  std::optional<std::string> EntryName(std::string_view name) override;
  bool Remove(std::string_view name) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool SyncDirectory() override;
  // POSIX: flock(2) on a descriptor of the directory. Windows: a named mutex
  // of the directory's full path. Either way the board gets no lock file.
  LockStatus LockDirectory(LockMode mode, const InterruptFlag& interrupts,
                           const std::function<void()>& waiting) override;

 private:
  // The entry of the current directory that the name refers to.
  std::optional<std::string> Resolve(std::string_view name);

  // What holds the directory's lock (a descriptor or a handle), while it is held.
  std::intptr_t lock_ = -1;
};

}  // namespace common
