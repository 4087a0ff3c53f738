// An in-memory directory that knows what is on the disk and what is only in
// the cache, and gives, at a crash after its Nth operation, a state that a
// power cut at that moment may leave:
//
// - every byte that a sync of its file made durable;
// - of the writes and truncations since, any subset, in order; of a write,
//   all of it, or none, or any of its 512-byte sectors;
// - of the creations, renamings and removals since the last directory sync,
//   any subset, in order (one that no longer applies is skipped).
//
// Its entries and the directory are what the in-memory directory it starts
// from says they are (mem_file_system.h): directories, read-only and
// immutable files, FIFOs, a directory without write permission, a disk that
// fills, a file-size limit, a count of entries, a lock held elsewhere or
// none at all. Each call fails as that directory fails it, and what a crash
// leaves keeps those facts.
//
// The choices come from the seed; seed 0 keeps every change whole, which is
// what a kill of the process leaves. A tear makes no choice: it keeps every
// directory change and, of every write, the sectors of one parity alone, so
// that each write of more than one sector is sure to be torn, inside every
// record that spans one of its sector boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/directory.h"
#include "tests/support/mem_file_system.h"

namespace testing_support {

// What a crash keeps of each write: as the seed chooses, or only its even or
// only its odd sectors (numbered from the start of the file).
enum class Tear { kBySeed, kEvenSectors, kOddSectors };

struct CrashChoice {
  unsigned seed = 0;
  Tear tear = Tear::kBySeed;
};
// Seeds 0 (a kill) to `seeds` - 1, then the two tears.
std::vector<CrashChoice> CrashChoices(unsigned seeds);

class CrashFileSystem final : public common::Directory {
 public:
  // Starts from the files of `start`, all on the disk.
  CrashFileSystem(const MemFileSystem& start, std::size_t crash_after, unsigned seed,
                  Tear tear = Tear::kBySeed);
  CrashFileSystem(const MemFileSystem& start, std::size_t crash_after, CrashChoice choice)
      : CrashFileSystem(start, crash_after, choice.seed, choice.tear) {}
  ~CrashFileSystem() override;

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
  void WaitBeforeRetry(std::chrono::milliseconds pause) override {
    settings_.WaitBeforeRetry(pause);
  }

  // The operations done so far.
  std::size_t Operations() const { return operations_; }
  // True once the crash has been taken.
  bool Crashed() const { return crashed_; }
  // What the crash left, as files in memory.
  const MemFileSystem& AfterCrash() const { return after_crash_; }
  // The files as the run sees them now.
  MemFileSystem Now() const;

  // Counts an operation, and takes the crash after the chosen one.
  void Tick();

  struct Change {
    bool truncate = false;
    std::uint64_t offset = 0;
    std::vector<unsigned char> bytes;
  };
  struct Inode {
    std::vector<unsigned char> now;
    std::vector<unsigned char> synced;
    std::vector<Change> changes;  // since the last sync
    MemEntry facts;               // what it is; its bytes are the ones above
  };
  Inode& Node(std::size_t id) { return *inodes_[id]; }
  // The bytes of a write of `size` at `position` of the inode that the disk
  // and the file-size limit take, and when fewer than `size`, the error
  // (ENOSPC, EFBIG).
  std::size_t Room(const Inode& inode, std::uint64_t position, std::size_t size, int* error) const;

 private:
  struct DirectoryChange {
    enum Kind { kLink, kUnlink, kRename } kind;
    std::string name, to;
    std::size_t inode;
  };
  // The name as it stands in the directory now, or empty.
  std::string Resolve(std::string_view name) const;
  // The entries of `names` as the in-memory directory, with their facts,
  // the bytes of each (`bytes` of its inode) and what the disk still takes
  // beside them. `numbered`: each entry's number is its inode's, so that
  // one file has one identity from call to call; else the directory numbers
  // them anew.
  MemFileSystem Directory(
      const std::map<std::string, std::size_t>& names,
      const std::function<const std::vector<unsigned char>&(std::size_t)>& bytes,
      bool numbered) const;
  // The entries as they stand now: what they are.
  MemFileSystem FactsNow() const;
  // The bytes that the disk still takes now; none: no limit.
  std::optional<std::uint64_t> FreeNow() const;
  common::FileHandle Open(const std::string& name, bool writable);
  void TakeCrash();

  std::vector<std::unique_ptr<Inode>> inodes_;
  // The directory's own facts (its entries aside), and the bytes and
  // entries that the disk holds in all, where it is to fill.
  MemFileSystem settings_;
  std::optional<std::uint64_t> disk_bytes_;
  std::optional<std::uint64_t> disk_entries_;
  std::map<std::string, std::size_t> now_, synced_;
  std::vector<DirectoryChange> changes_;
  std::size_t crash_after_;
  std::mt19937 random_;
  bool keep_all_;
  Tear tear_;
  std::size_t operations_ = 0;
  bool crashed_ = false;
  MemFileSystem after_crash_;
};

}  // namespace testing_support
