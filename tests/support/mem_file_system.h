// An in-memory directory for tests: files in a map, listed in reverse order
// of names so that nothing can rely on the order of a listing, and a log of
// every operation.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/directory.h"
#include "common/file_system.h"

namespace testing_support {

struct MemEntry {
  std::vector<unsigned char> data;
  bool directory = false;  // matches names but cannot be opened or replaced
  bool read_only = false;  // opens for reading only; cannot be replaced
  bool special = false;    // a FIFO or a device: matches names, opens for nothing
  bool locked = false;     // immutable: opens for reading only, and is neither removed nor renamed
  // A link to a file on another disk, `other_disks[disk]`: its bytes take
  // and give back that disk's space, and removing the link gives none back.
  std::optional<std::size_t> disk;
  // The entry's number, its identity; 0 until it is first inspected.
  std::uint64_t inode = 0;
};

class MemFileSystem final : public common::Directory {
 public:
  common::Opened OpenRead(std::string_view name) override;
  common::Opened OpenReadWrite(std::string_view name) override;
  common::Opened Create(std::string_view name, common::CreateMode mode) override;
  common::Listing List() override;
  common::IoStatus Remove(std::string_view name) override;
  common::IoStatus Rename(std::string_view from, std::string_view to) override;
  common::IoStatus SyncDirectory() override;
  common::LockTry TryLockDirectory(common::LockMode mode) override;
  common::EntryFacts Inspect(std::string_view name) override;
  common::DirectoryFacts InspectDirectory() override;
  // Sleeps on the test's clock: adds the pause to `waited`.
  void WaitBeforeRetry(std::chrono::milliseconds pause) override { waited += pause; }

  void Put(const std::string& name, std::vector<unsigned char> data) {
    entries[name].data = std::move(data);
  }
  void Put(const std::string& name, std::string_view text) {
    Put(name, std::vector<unsigned char>(text.begin(), text.end()));
  }

  std::map<std::string, MemEntry> entries;
  // The mode in which the directory's lock was last taken, if it was.
  std::optional<common::LockMode> held_lock;
  // Another run holds the lock for this many more tries.
  int lock_busy_tries = 0;
  // The tries made at the lock.
  int lock_tries = 0;
  // The time that runs have waited before trying the lock again.
  std::chrono::milliseconds waited{0};
  // Cleared: the directory offers no locks.
  bool locks_supported = true;
  // Set: the directory cannot be listed (no read permission, a failing
  // disk).
  bool unlistable = false;
  // The listings taken.
  int listings = 0;
  // Set: no entry can be made, renamed or removed (a directory without
  // write permission).
  bool directory_read_only = false;
  // The bytes the disk can still take, when it is to fill: a write past
  // them stores what fits and fails. Files removed or emptied give theirs back.
  std::optional<std::uint64_t> free_space;
  // The largest file a run may write: a write past it stores what fits and
  // fails, as under `ulimit -f` with SIGXFSZ ignored.
  std::optional<std::uint64_t> file_size_limit;
  // The bytes that other disks, which links lead to, can still take; none:
  // no limit there.
  std::vector<std::optional<std::uint64_t>> other_disks;
  // The entries the disk can still take (free inodes), when it is to run
  // out: a new entry past them is not made. A removed one gives its back.
  std::optional<std::uint64_t> free_entries;
  // "open NAME", "create NAME", "read NAME N", "write NAME AT N", "seek NAME AT",
  // "sync NAME", "close NAME", "remove NAME", "rename FROM TO", "sync .", in
  // the order done.
  std::vector<std::string> log;

 private:
  std::uint64_t inodes_ = 0;
  // The entry of that name, when there is one.
  common::Lookup Resolve(std::string_view name);
  common::FileHandle OpenEntry(const std::string& name, bool writable);
  // Empties the entry, its bytes back to the free space of its disk.
  void GiveBack(MemEntry& entry);
  // The free space of the disk that holds the entry's bytes.
  std::optional<std::uint64_t>& SpaceOf(const MemEntry& entry) {
    return entry.disk ? other_disks.at(*entry.disk) : free_space;
  }
};

}  // namespace testing_support
