// The file system of the current directory, through POSIX calls.
#pragma once

#include "common/file_system.h"

namespace common {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  FileHandle OpenRead(std::string_view name) override;
  FileHandle OpenReadWrite(std::string_view name) override;
  FileHandle Create(std::string_view name, CreateMode mode) override;
  std::optional<std::string> EntryName(std::string_view name) override;
  bool Remove(std::string_view name) override;
  // flock(2) on a descriptor of the directory, so that the board gets no
  // lock file of its own.
  LockStatus LockDirectory(LockMode mode, const InterruptFlag& interrupts,
                           const std::function<void()>& waiting) override;

 private:
  // The entry of the current directory that the name refers to.
  std::optional<std::string> Resolve(std::string_view name);

  int lock_fd_ = -1;  // the directory, while its lock is held
};

}  // namespace common
