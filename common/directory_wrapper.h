// A directory that passes every call through to another one. A directory
// that changes the behaviour of a few calls (faults, sizes only, a run that
// changes nothing) derives from it and overrides just those.
#pragma once

#include <chrono>
#include <string_view>

#include "common/directory.h"

namespace common {

class DirectoryWrapper : public Directory {
 public:
  explicit DirectoryWrapper(Directory& base) : base_(base) {}

  Listing List() override { return base_.List(); }
  Opened OpenRead(std::string_view entry) override { return base_.OpenRead(entry); }
  Opened OpenReadWrite(std::string_view entry) override { return base_.OpenReadWrite(entry); }
  Opened Create(std::string_view entry, CreateMode mode) override {
    return base_.Create(entry, mode);
  }
  IoStatus Remove(std::string_view entry) override { return base_.Remove(entry); }
  IoStatus Rename(std::string_view entry, std::string_view to) override {
    return base_.Rename(entry, to);
  }
  IoStatus SyncDirectory() override { return base_.SyncDirectory(); }
  EntryFacts Inspect(std::string_view entry) override { return base_.Inspect(entry); }
  DirectoryFacts InspectDirectory() override { return base_.InspectDirectory(); }
  LockTry TryLockDirectory(LockMode mode) override { return base_.TryLockDirectory(mode); }
  void WaitBeforeRetry(std::chrono::milliseconds pause) override { base_.WaitBeforeRetry(pause); }

 protected:
  Directory& Base() { return base_; }

 private:
  Directory& base_;
};

}  // namespace common
