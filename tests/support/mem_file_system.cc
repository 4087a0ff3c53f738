/*
 * Keeps a directory's entries and their bytes in memory and fails calls by the facts set on them.
 * Opening, creating, removing and renaming first resolve the name, then check the entry and the
 * directory, and only then log and change anything, so a refused call leaves no trace in the log.
 * An open file is a MemFile that works on the entry's own bytes, so its writes show in the entry
 * at once. Writes that grow a file use up free space, and emptying or removing it gives the space
 * back.
 */
#include "tests/support/mem_file_system.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace testing_support {

namespace {

// Borrows the bytes, the log and the free space by reference, so it must not be used once its
// entry or the file system is gone. The size limit is a copy: a change to it does not reach a file
// already open.
class MemFile final : public common::File {
 public:
  MemFile(std::string name, std::vector<unsigned char>& data, bool writable,
          std::vector<std::string>& log, std::optional<std::uint64_t>& free_space,
          std::optional<std::uint64_t> size_limit)
      : name_(std::move(name)),
        data_(data),
        writable_(writable),
        log_(log),
        free_space_(free_space),
        size_limit_(size_limit) {}

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (closed_) return common::IoResult::Stopped({"read", name_, EBADF});
    // The comparison comes first because the unsigned difference would wrap for a position past
    // the end.
    const std::size_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    const std::size_t n = std::min(size, available);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    log_.push_back("read " + name_ + " " + std::to_string(n));
    return common::IoResult::Done(n);
  }

  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (closed_ || !writable_) return common::IoResult::Stopped({"write", name_, EBADF});
    log_.push_back("write " + name_ + " " + std::to_string(position_) + " " + std::to_string(size));
    const std::size_t allowed = common::WithinSizeLimit(size_limit_, position_, size);
    std::size_t fits = allowed;
    // Only growth takes space; writing over stored bytes is free. With 100 bytes stored, 10 free
    // and 30 to write at 90, the growth is 20 and the excess 10, so 20 bytes fit: 10 over old ones
    // and 10 new, and no space is left.
    if (free_space_ && position_ + allowed > data_.size()) {
      const std::uint64_t growth = position_ + allowed - data_.size();
      if (growth > *free_space_) {
        const std::uint64_t excess = growth - *free_space_;
        fits = excess >= allowed ? 0 : static_cast<std::size_t>(allowed - excess);
      }
      *free_space_ -= std::min<std::uint64_t>(growth, *free_space_);
    }
    if (data_.size() < position_ + fits) data_.resize(position_ + fits);
    std::copy_n(buffer, fits, data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += fits;
    if (fits == size) return common::IoResult::Done(fits);
    // The size limit cuts first and the disk second, so ENOSPC wins when both do. Of 10 bytes with
    // 8 allowed, 5 that fit give ENOSPC and 8 that fit give EFBIG. The bytes stored are reported
    // beside the error.
    return common::IoResult::Stopped({"write", name_, fits < allowed ? ENOSPC : EFBIG}, fits);
  }

  // Logged as a Read or Write is, with no seek before.
  common::IoResult ReadAt(std::uint64_t position, unsigned char* buffer,
                          std::size_t size) override {
    // This moves the file's one position, so a plain Read or Write afterwards goes on from where
    // this one ended. On a closed file the position stays and Read gives the EBADF.
    if (!closed_) position_ = static_cast<std::size_t>(position);
    return Read(buffer, size);
  }

  common::IoResult WriteAt(std::uint64_t position, const unsigned char* buffer,
                           std::size_t size) override {
    if (!closed_) position_ = static_cast<std::size_t>(position);
    return Write(buffer, size);
  }

  common::IoStatus Seek(std::uint64_t position) override {
    if (closed_) return common::IoStatus::Failed(common::IoFault{"seek", name_, EBADF});
    log_.push_back("seek " + name_ + " " + std::to_string(position));
    // Any position is taken, even one past the end; the size stays as it is until a write.
    position_ = static_cast<std::size_t>(position);
    return common::IoStatus::Ok();
  }

  common::Sized Size() override {
    if (closed_) return common::Sized::Failed({"size", name_, EBADF});
    return common::Sized::Of(data_.size());
  }

  common::IoStatus Sync() override {
    if (closed_) return common::IoStatus::Failed(common::IoFault{"sync", name_, EBADF});
    log_.push_back("sync " + name_);
    return common::IoStatus::Ok();
  }

  void StartWriteback() override {}

  common::IoStatus Close() override {
    if (closed_) return common::IoStatus::Failed(common::IoFault{"close", name_, EBADF});
    closed_ = true;
    log_.push_back("close " + name_);
    return common::IoStatus::Ok();
  }

 private:
  std::string name_;
  std::vector<unsigned char>& data_;
  bool writable_;
  std::vector<std::string>& log_;
  std::optional<std::uint64_t>& free_space_;
  std::optional<std::uint64_t> size_limit_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

// No file for the entry found, for the system's error `error` (0: none,
// for an entry that is no regular file).
common::Opened Refused(const common::Lookup& found, const char* operation, int error) {
  return common::Opened::Refused(common::Presence::kFound, {operation, found.Entry(), error});
}

}  // namespace

common::Lookup MemFileSystem::Resolve(std::string_view name) {
  if (entries.count(std::string(name)) == 0) return {};
  return {{std::string(name)}};
}

common::Listing MemFileSystem::List() {
  // Counted before the check, so that a failed listing counts too.
  ++listings;
  if (unlistable) return {{}, common::IoStatus::Failed({"list", ".", EIO})};
  common::Listing listing;
  // Names come in the reverse of the map's order, so a caller that needs them sorted must sort
  // them.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) listing.entries.push_back(it->first);
  return listing;
}

common::FileHandle MemFileSystem::OpenEntry(const std::string& name, bool writable) {
  // The lookup would add a missing entry, so callers make sure of the name first.
  MemEntry& entry = entries[name];
  return std::make_unique<MemFile>(name, entry.data, writable, log, SpaceOf(entry),
                                   file_size_limit);
}

common::Opened MemFileSystem::OpenRead(std::string_view name) {
  const common::Lookup found = Resolve(name);
  if (!found.Found()) return common::NotOpened(name);
  const MemEntry& entry = entries.at(found.Entry());
  // The read_only and locked facts are not asked here: such files can still be read.
  if (entry.directory || entry.special) return Refused(found, "open", 0);
  log.push_back("open " + found.Entry());
  return common::Opened::Of(OpenEntry(found.Entry(), false), common::Presence::kFound);
}

common::Opened MemFileSystem::OpenReadWrite(std::string_view name) {
  const common::Lookup found = Resolve(name);
  if (!found.Found()) return common::NotOpened(name);
  const MemEntry& entry = entries.at(found.Entry());
  if (entry.directory || entry.special) return Refused(found, "open", 0);
  if (entry.read_only || entry.locked) return Refused(found, "open", EACCES);
  log.push_back("open " + found.Entry());
  return common::Opened::Of(OpenEntry(found.Entry(), true), common::Presence::kFound);
}

// The directory's permission and its entry count matter only for a new name; an existing file can
// be emptied even in a read-only directory.
common::Opened MemFileSystem::Create(std::string_view name, common::CreateMode mode) {
  const common::Lookup found = Resolve(name);
  const common::Presence presence =
      found.Found() ? common::Presence::kFound : common::Presence::kAbsent;
  std::string target(name);
  if (found.Found()) {
    target = found.Entry();
    const MemEntry& entry = entries.at(target);
    // Comes before the checks of the entry itself, so kNew on a directory or a locked file also
    // reports a taken name.
    if (mode == common::CreateMode::kNew) return common::TakenName(found);
    if (entry.directory || entry.special) return Refused(found, "open", 0);
    if (entry.read_only || entry.locked) return Refused(found, "open", EACCES);
  } else if (directory_read_only) {
    return common::Opened::Refused(presence, {"create", target, EACCES});
  } else if (free_entries == std::uint64_t{0}) {
    // An unset free_entries does not equal 0, so no limit passes on.
    return common::Opened::Refused(presence, {"create", target, ENOSPC});
  } else if (free_entries) {
    --*free_entries;
  }
  log.push_back("create " + target);
  // Adds a new name as an empty entry; an existing one loses its bytes, returned to the free
  // space, but keeps its other facts.
  GiveBack(entries[target]);
  return common::Opened::Of(OpenEntry(target, true), presence);
}

// A read_only file can be removed, since that right lies with the directory. The bytes must be
// given back before the erase, while their count is still known.
common::IoStatus MemFileSystem::Remove(std::string_view name) {
  const common::Lookup found = Resolve(name);
  const std::string entry(name);
  if (!found.Found()) return common::IoStatus::Failed({"remove", entry, ENOENT});
  if (entries.at(found.Entry()).directory)
    return common::IoStatus::Failed({"remove", entry, EISDIR});
  if (entries.at(found.Entry()).locked) return common::IoStatus::Failed({"remove", entry, EPERM});
  if (directory_read_only) return common::IoStatus::Failed({"remove", entry, EACCES});
  log.push_back("remove " + found.Entry());
  if (free_entries) ++*free_entries;
  // A link goes, and the file it leads to stays where it is.
  if (!entries[found.Entry()].disk) GiveBack(entries[found.Entry()]);
  entries.erase(found.Entry());
  return common::IoStatus::Ok();
}

common::IoStatus MemFileSystem::Rename(std::string_view from, std::string_view to) {
  const common::Lookup source = Resolve(from);
  const std::string entry(from);
  if (!source.Found()) return common::IoStatus::Failed({"rename", entry, ENOENT});
  if (entries.at(source.Entry()).directory) {
    return common::IoStatus::Failed({"rename", entry, EISDIR});
  }
  if (entries.at(source.Entry()).locked) return common::IoStatus::Failed({"rename", entry, EPERM});
  // A target is never replaced, so renaming an entry to its own name gives EEXIST too.
  if (Resolve(to).Found()) return common::IoStatus::Failed({"rename", std::string(to), EEXIST});
  if (directory_read_only) return common::IoStatus::Failed({"rename", entry, EACCES});
  log.push_back("rename " + source.Entry() + " " + std::string(to));
  // The whole entry moves, with any inode number it has, so Inspect gives the same identity under
  // the new name.
  MemEntry moved = std::move(entries.at(source.Entry()));
  entries.erase(source.Entry());
  entries[std::string(to)] = std::move(moved);
  return common::IoStatus::Ok();
}

common::IoStatus MemFileSystem::SyncDirectory() {
  // Changes take effect at once, so the log line is the only effect; it shows where the sync fell
  // among the other operations.
  log.push_back("sync .");
  return common::IoStatus::Ok();
}

// With lock_busy_tries at 2, two tries are busy and the third takes the lock. Refused tries count
// in lock_tries but leave held_lock as it was.
common::LockTry MemFileSystem::TryLockDirectory(common::LockMode mode) {
  ++lock_tries;
  if (!locks_supported) return {common::LockTry::kUnsupported, nullptr};
  if (lock_busy_tries > 0) {
    --lock_busy_tries;
    return {common::LockTry::kBusy, nullptr};
  }
  held_lock = mode;
  return {common::LockTry::kTaken, std::make_unique<common::HeldLock>()};
}

void MemFileSystem::GiveBack(MemEntry& entry) {
  // The size must be added before the bytes are cleared; without a space limit there is nothing to
  // add to.
  if (std::optional<std::uint64_t>& space = SpaceOf(entry)) *space += entry.data.size();
  entry.data.clear();
}

common::EntryFacts MemFileSystem::Inspect(std::string_view name) {
  const common::Lookup found = Resolve(name);
  if (!found.Found()) return {common::EntryKind::kAbsent, false};
  MemEntry& entry = entries.at(found.Entry());
  // A number of 0 means none given yet. The first Inspect gives the next one, and it stays with
  // the entry, so later calls report the same identity.
  if (entry.inode == 0) entry.inode = ++inodes_;
  // A read-only directory outranks the entry's own lock as the reason given.
  const common::Removal removal = directory_read_only ? common::Removal::kDirectory
                                  : entry.locked      ? common::Removal::kAttributes
                                                      : common::Removal::kAllowed;
  // Directories and special entries return early, without identity, links or size.
  if (entry.directory) return {common::EntryKind::kDirectory, !directory_read_only, removal};
  if (entry.special) return {common::EntryKind::kOther, true, removal};
  common::EntryFacts facts{common::EntryKind::kFile, !entry.read_only && !entry.locked, removal};
  facts.identity = common::Fact<common::FileIdentity>::Of(common::FileIdentity{0, entry.inode});
  facts.links = common::Fact<std::uint64_t>::Of(1);
  facts.size = common::Fact<std::uint64_t>::Of(entry.data.size());
  if (entry.disk)
    facts.other_disk = common::OtherDisk{*entry.disk + 1, other_disks[*entry.disk], 1};
  return facts;
}

common::DirectoryFacts MemFileSystem::InspectDirectory() {
  // free_entries is the count still left, as Create and Remove adjust it in place.
  return {!directory_read_only, free_space, 1, file_size_limit, free_entries};
}

}  // namespace testing_support
