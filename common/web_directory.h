// The directory of the browser platform: the board's files that the page
// hands to the call in hand, each a name as the operator's disk spells it
// and the number of the page's file that holds its bytes. The page keeps one
// such directory for each of its boards and hands it to every call over
// that board; the process has no directory of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/directory.h"

namespace common {

struct WebEntry {
  std::string name;
  std::int32_t file;
};

// A listing never fails, nothing is synced (the page keeps every byte it is
// given), and there is no lock: a board runs one call at a time.
class WebDirectory final : public Directory {
 public:
  WebDirectory() = default;
  WebDirectory(const WebDirectory&) = delete;
  WebDirectory& operator=(const WebDirectory&) = delete;

  // What the directory lists, makes, renames and removes.
  std::vector<WebEntry>& Entries() { return entries_; }

  Listing List() override;
  Opened OpenRead(std::string_view entry) override;
  Opened OpenReadWrite(std::string_view entry) override;
  Opened Create(std::string_view entry, CreateMode mode) override;
  IoStatus Remove(std::string_view entry) override;
  IoStatus Rename(std::string_view entry, std::string_view to) override;
  IoStatus SyncDirectory() override;
  EntryFacts Inspect(std::string_view entry) override;
  DirectoryFacts InspectDirectory() override;
  LockTry TryLockDirectory(LockMode mode) override;
  void WaitBeforeRetry(std::chrono::milliseconds pause) override;

 private:
  WebEntry* EntryOf(std::string_view name);
  Opened OpenEntry(std::string_view name);

  std::vector<WebEntry> entries_;
};

}  // namespace common
