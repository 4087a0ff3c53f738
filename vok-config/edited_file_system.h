// The board's directory as an editor sees it: the startup file that the
// editor has open holds the editor's text, saved or not, and every other
// file is the disk's. Reading only: whatever would write passes to the
// directory below, which a check never asks for.
#pragma once

#include <string>
#include <string_view>

#include "common/directory.h"
#include "common/directory_wrapper.h"

namespace vok_config {

class EditedFileSystem final : public common::DirectoryWrapper {
 public:
  // `entry` is the file that the editor has open, `startup` its bytes as
  // the editor has them. An entry that the directory does not list is one
  // the editor has not saved yet: it is listed all the same.
  EditedFileSystem(common::Directory& base, std::string entry, std::string startup)
      : DirectoryWrapper(base), entry_(std::move(entry)), startup_(std::move(startup)) {}

  common::Listing List() override;
  common::Opened OpenRead(std::string_view entry) override;
  common::EntryFacts Inspect(std::string_view entry) override;

 private:
  std::string entry_;
  std::string startup_;
};

// A directory that holds nothing and where nothing can be made: the board
// of a startup file that is in no board's directory.
class NoDirectory final : public common::Directory {
 public:
  common::Listing List() override { return {}; }
  common::Opened OpenRead(std::string_view entry) override { return Absent(entry); }
  common::Opened OpenReadWrite(std::string_view entry) override { return Absent(entry); }
  common::Opened Create(std::string_view entry, common::CreateMode) override {
    return Absent(entry);
  }
  common::IoStatus Remove(std::string_view entry) override;
  common::IoStatus Rename(std::string_view entry, std::string_view) override {
    return Remove(entry);
  }
  common::IoStatus SyncDirectory() override { return common::IoStatus::Ok(); }
  common::EntryFacts Inspect(std::string_view) override {
    return {common::EntryKind::kAbsent, false};
  }
  common::DirectoryFacts InspectDirectory() override { return {}; }
  common::LockTry TryLockDirectory(common::LockMode) override {
    return {common::LockTry::kUnsupported, nullptr};
  }
  void WaitBeforeRetry(std::chrono::milliseconds) override {}

 private:
  static common::Opened Absent(std::string_view entry);
};

}  // namespace vok_config
