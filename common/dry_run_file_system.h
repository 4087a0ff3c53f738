// A file system through which a run does all it would do and changes
// nothing: it reads the directory below, and keeps in memory, over what is
// there, every file the run makes, writes, renames and removes, so that the
// run sees its own changes as it would on the disk. Each change is told on
// `actions`, a line each, in the order done:
//
//   would make ZIBBA.DAT, 204800 bytes of 0x1A
//   would make ZIBBA.SYS anew, 920 bytes
//   would write bytes 0 to 919 of ZIBBA.SYS
//   would rename ZIBBASYS.NEW to ZIBBA.SYS
//   would remove SETUP.NEW
//
// A file's line comes when it is closed. The checks that the disk would make
// are made from what the directory below offers: a name that is taken, an
// entry that is no regular file or that this user may not write or remove
// (permissions, a sticky directory, attributes), a directory that takes no
// new entries, its free space and free inodes (and the free space of another
// disk that a link leads to, for what is written through it), and the run's
// file-size limit. What the disk would do later (fill up by others' files, fail a
// write or a sync) is not foreseen: every sync here succeeds.
//
// The bytes a run writes are kept as runs of one byte where they are (a data
// file of 4 GiB of fill takes a few bytes), else as they are.
//
// Where a record is given, the changes and the calls that fail are kept in
// it as values too, for a caller that judges the run (check): each change
// with the free space and entries of its disk after it, each failure with
// the call and the system's error that the disk would give.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/directory.h"
#include "common/directory_wrapper.h"

namespace common {

// A change the run would make, as its line tells it.
struct DryRunChange {
  enum Kind { kMake, kMakeAnew, kWrite, kRename, kRemove };
  Kind kind;
  std::string name;     // the entry, as it stands before the change
  std::string to = {};  // kRename: the new name
  // kMake, kMakeAnew: the file's size; kWrite: the end of what was written.
  std::uint64_t bytes = 0;
  // The disk that the file's bytes are on: none for the directory's, else
  // the id of the other disk that a link leads to.
  std::optional<std::uint64_t> disk = std::nullopt;
  // That disk's free bytes, and the directory's free entries, after the
  // change; none where they are not counted.
  std::optional<std::uint64_t> free_after = std::nullopt;
  std::optional<std::uint64_t> entries_after = std::nullopt;
};

// A call of the run that the disk would fail, and why: ENOSPC for a write
// (no space) or a create (no entry left), EFBIG (the file-size limit),
// EACCES (the directory or the file this user may not change), EPERM (an
// entry that may not be removed or renamed), EEXIST (a name taken).
struct DryRunFailure {
  IoFault call;
  // A write: the disk its bytes go to, as for a change.
  std::optional<std::uint64_t> disk = std::nullopt;
};

struct DryRunRecord {
  std::vector<DryRunChange> changes;
  std::vector<DryRunFailure> failures;
  // What the directory offered when the run started.
  std::optional<DirectoryFacts> start;
  // The other disks that links led to, by id, as they were when first met.
  std::map<std::uint64_t, OtherDisk> other_disks;
};

class DryRunFileSystem final : public DirectoryWrapper {
 public:
  // `record`, where given, is told each change and failure as a value.
  DryRunFileSystem(Directory& base, Console& actions, DryRunRecord* record = nullptr);
  DryRunFileSystem(const DryRunFileSystem&) = delete;
  DryRunFileSystem& operator=(const DryRunFileSystem&) = delete;

  Opened OpenRead(std::string_view entry) override;
  Opened OpenReadWrite(std::string_view name) override;
  Opened Create(std::string_view name, CreateMode mode) override;
  Listing List() override;
  IoStatus Remove(std::string_view name) override;
  IoStatus Rename(std::string_view from, std::string_view to) override;
  IoStatus SyncDirectory() override { return IoStatus::Ok(); }
  EntryFacts Inspect(std::string_view name) override;
  DirectoryFacts InspectDirectory() override;

  // A file as the run has it: what it made or wrote of it, over the bytes
  // of the file below that it reads through.
  struct Node;
  // What the files share with the file system: the line of actions, and
  // what the directory offers, counted as the run goes.
  struct State;

 private:
  // The node that the entry `entry` (as found) stands for, or null when it
  // is an entry of the directory below.
  std::shared_ptr<Node> NodeOf(const std::string& entry) const;
  // What the directory below offers, asked once, as the run's changes have
  // left it.
  DirectoryFacts& Disk();
  // A call refused as the disk would refuse it, and recorded.
  Opened Refused(Presence presence, IoFault why);
  IoStatus Refused(IoFault why);
  // Gives back the free space that a node of the run's own took.
  void Release(Node& node);
  // A node over the entry of the directory below, opened by `below`, its
  // bytes on the other disk of that id, or on the directory's.
  std::shared_ptr<Node> NodeOver(const std::string& name, FileHandle below,
                                 std::optional<std::uint64_t> other_disk);
  // Gives the free space back that an entry of the directory below held, on
  // the disk its bytes are on.
  void GiveBackBelow(const std::string& entry, std::optional<std::uint64_t> other_disk);

  std::shared_ptr<State> state_;
  // The files the run has made or taken over, by their names now.
  std::map<std::string, std::shared_ptr<Node>> nodes_;
  // The entries of the directory below that the run removed, renamed, or
  // replaced by a node of its own.
  std::set<std::string> hidden_;
};

}  // namespace common
