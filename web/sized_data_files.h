// The board as setup would leave it, without its data files: a file system
// over the browser's in which the index, the message data file and the
// caller file that setup makes keep only their size. The page makes no data
// file; it says what setup would make.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/file_system.h"

namespace web {

class SizedDataFiles final : public common::FileSystem {
 public:
  explicit SizedDataFiles(common::FileSystem& base) : base_(base) {}

  common::Opened OpenRead(std::string_view name) override;
  common::Opened OpenReadWrite(std::string_view name) override;
  common::Opened Create(std::string_view name, common::CreateMode mode) override;
  common::Lookup Find(std::string_view name) override;
  common::Outcome Remove(std::string_view name) override;
  common::Outcome Rename(std::string_view from, std::string_view to) override;
  bool SyncDirectory() override { return base_.SyncDirectory(); }
  common::LockTry TryLockDirectory(common::LockMode mode) override {
    return base_.TryLockDirectory(mode);
  }
  void WaitBeforeRetry(std::chrono::milliseconds pause) override { base_.WaitBeforeRetry(pause); }

  // The data files made, by name, each with its size.
  const std::map<std::string, std::shared_ptr<std::uint64_t>>& Made() const { return made_; }

 private:
  // The made file that the name refers to, or none.
  std::optional<std::string> MadeName(std::string_view name) const;

  common::FileSystem& base_;
  std::map<std::string, std::shared_ptr<std::uint64_t>> made_;
};

}  // namespace web
