// The file system of the current directory, through POSIX calls.
#pragma once

#include "common/file_system.h"

namespace common {

class PosixFileSystem final : public FileSystem {
 public:
  FileHandle OpenRead(std::string_view name) override;
  FileHandle OpenReadWrite(std::string_view name) override;
  FileHandle Create(std::string_view name, CreateMode mode) override;
  bool Exists(std::string_view name) override;
  bool Remove(std::string_view name) override;

 private:
  // The entry of the current directory that the name refers to.
  std::optional<std::string> Resolve(std::string_view name);
};

}  // namespace common
