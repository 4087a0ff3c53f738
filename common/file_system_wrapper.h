// A file system that passes every call through to another one. A file
// system that changes the behaviour of a few calls (faults, sizes only, a
// run that changes nothing) derives from it and overrides just those.
#pragma once

#include <chrono>
#include <string_view>

#include "common/file_system.h"

namespace common {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& base) : base_(base) {}

  Opened OpenRead(std::string_view name) override { return base_.OpenRead(name); }
  Opened OpenReadWrite(std::string_view name) override { return base_.OpenReadWrite(name); }
  Opened Create(std::string_view name, CreateMode mode) override {
    return base_.Create(name, mode);
  }
  Lookup Find(std::string_view name) override { return base_.Find(name); }
  Outcome Remove(std::string_view name) override { return base_.Remove(name); }
  Outcome Rename(std::string_view from, std::string_view to) override {
    return base_.Rename(from, to);
  }
  Outcome SyncDirectory() override { return base_.SyncDirectory(); }
  EntryFacts Inspect(std::string_view name) override { return base_.Inspect(name); }
  DirectoryFacts InspectDirectory() override { return base_.InspectDirectory(); }
  LockTry TryLockDirectory(LockMode mode) override { return base_.TryLockDirectory(mode); }
  void WaitBeforeRetry(std::chrono::milliseconds pause) override { base_.WaitBeforeRetry(pause); }

 protected:
  FileSystem& Base() { return base_; }

 private:
  FileSystem& base_;
};

}  // namespace common
