/*
 * Keeps a directory in memory twice over, as the running program sees it and as it was last made
 * durable, with the changes between the two in order. Names map to indices into a table of inodes,
 * and file handles work on those inodes through the directory object, so a handle must not outlive
 * it. An operation applies and records its change first and then ticks a counter. At the chosen
 * count, the crash replays a selection of the recorded changes over the durable state and stores
 * the result, while the program under test runs on undisturbed.
 */
#include "tests/support/crash_file_system.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace testing_support {

namespace {

// Writes tear at multiples of this offset in the file, not at multiples counted from where the
// write began.
constexpr std::uint64_t kSector = 512;

// A handle holds the inode's index, not its name, so it goes on reading and writing the same bytes
// after the file is renamed or removed.
class CrashFile final : public common::File {
 public:
  CrashFile(CrashFileSystem& fs, std::size_t inode, bool writable, std::string name)
      : fs_(fs), inode_(inode), writable_(writable), name_(std::move(name)) {}

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (closed_) return common::IoResult::Stopped({"read", name_, EBADF});
    const std::vector<unsigned char>& data = fs_.Node(inode_).now;
    // The test keeps the unsigned subtraction from wrapping when a seek has gone past the end.
    const std::size_t available = position_ < data.size() ? data.size() - position_ : 0;
    const std::size_t n = std::min(size, available);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    fs_.Tick();
    return common::IoResult::Done(n);
  }

  // Writes as much as fits and reports a short write as a stop that carries the count: of 1000
  // bytes with room for 600, 600 go in, the position moves by 600, and the result is Stopped with
  // 600.
  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (closed_ || !writable_) return common::IoResult::Stopped({"write", name_, EBADF});
    CrashFileSystem::Inode& inode = fs_.Node(inode_);
    int error = 0;
    const std::size_t fits = fs_.Room(inode, position_, size, &error);
    if (inode.now.size() < position_ + fits) inode.now.resize(position_ + fits);
    std::copy_n(buffer, fits, inode.now.begin() + static_cast<std::ptrdiff_t>(position_));
    if (fits > 0) {
      // Only the bytes that went in are recorded, as a copy, since the caller may reuse its
      // buffer. TakeCrash replays them in this order over the synced bytes.
      inode.changes.push_back(
          {false, position_, std::vector<unsigned char>(buffer, buffer + fits)});
    }
    position_ += fits;
    // Ticks after the change is recorded, so a crash at this very operation may keep the write,
    // lose it or tear it.
    fs_.Tick();
    if (fits < size) return common::IoResult::Stopped({"write", name_, error}, fits);
    return common::IoResult::Done(size);
  }

  // One operation each, as a Read or Write is.
  common::IoResult ReadAt(std::uint64_t position, unsigned char* buffer,
                          std::size_t size) override {
    // The position is shared with Read and Write, so the next plain Read continues where this one
    // ended. On a closed file it stays put and Read reports EBADF.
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
    position_ = static_cast<std::size_t>(position);
    fs_.Tick();
    return common::IoStatus::Ok();
  }

  // Does not tick, so asking for the size never shifts the numbering of crash points.
  common::Sized Size() override {
    if (closed_) return common::Sized::Failed({"size", name_, EBADF});
    return common::Sized::Of(fs_.Node(inode_).now.size());
  }

  common::IoStatus Sync() override {
    if (closed_) return common::IoStatus::Failed(common::IoFault{"sync", name_, EBADF});
    CrashFileSystem::Inode& inode = fs_.Node(inode_);
    // The recorded changes must go together with this copy, or a crash would replay them over
    // bytes that already hold them. The file's name is not made durable here; that takes
    // SyncDirectory.
    inode.synced = inode.now;
    inode.changes.clear();
    fs_.Tick();
    return common::IoStatus::Ok();
  }

  // Makes nothing durable: a crash keeps what it would have kept.
  void StartWriteback() override {}

  // Closing syncs nothing: unsynced writes stay in the inode's changes and can still be lost. A
  // second Close fails with EBADF and does not tick.
  common::IoStatus Close() override {
    if (closed_) return common::IoStatus::Failed(common::IoFault{"close", name_, EBADF});
    closed_ = true;
    fs_.Tick();
    return common::IoStatus::Ok();
  }

 private:
  CrashFileSystem& fs_;
  std::size_t inode_;
  bool writable_;
  std::string name_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

// Gives seeds + 2 choices: with 3, the seeds 0, 1 and 2, then the two parities. Seed 0 keeps every
// change whole, so the random draws start at seed 1.
std::vector<CrashChoice> CrashChoices(unsigned seeds) {
  std::vector<CrashChoice> choices;
  for (unsigned seed = 0; seed < seeds; ++seed) choices.push_back({seed, Tear::kBySeed});
  choices.push_back({0, Tear::kEvenSectors});
  choices.push_back({0, Tear::kOddSectors});
  return choices;
}

// What `start` holds counts as durable: each inode begins with equal current and synced bytes and
// no changes. The parity tears keep all directory changes and truncations, so that only the writes
// are torn. A `crash_after` of 0 never crashes, as Tick counts up before it compares.
CrashFileSystem::CrashFileSystem(const MemFileSystem& start, std::size_t crash_after, unsigned seed,
                                 Tear tear)
    : settings_(start),
      crash_after_(crash_after),
      random_(seed),
      keep_all_(seed == 0 || tear != Tear::kBySeed),
      tear_(tear) {
  // From here on settings_ carries only limits and flags; Directory copies it and fills in the
  // entries from the inodes.
  settings_.entries.clear();
  settings_.log.clear();
  // Turns free space into capacity, so that free space can be recounted from the files at any
  // time: 1000 free beside one file of 920 bytes makes 1920. Entries with `disk` set are left out
  // here, and Directory and FreeNow must leave out the same ones.
  if (start.free_space) disk_bytes_ = *start.free_space;
  if (start.free_entries) disk_entries_ = *start.free_entries + start.entries.size();
  for (const auto& [name, entry] : start.entries) {
    auto inode = std::make_unique<Inode>();
    inode->now = entry.data;
    inode->synced = entry.data;
    inode->facts = entry;
    inode->facts.data.clear();
    inode->facts.inode = 0;
    if (disk_bytes_ && !entry.disk) *disk_bytes_ += entry.data.size();
    // The index is the table's size before the push below, so this line has to come first.
    now_[name] = synced_[name] = inodes_.size();
    inodes_.push_back(std::move(inode));
  }
}

// Builds a plain in-memory directory from a map of names and a source of bytes for each inode,
// which lets one function serve both the present state and the state after a crash.
MemFileSystem CrashFileSystem::Directory(
    const std::map<std::string, std::size_t>& names,
    const std::function<const std::vector<unsigned char>&(std::size_t)>& bytes,
    bool numbered) const {
  MemFileSystem files = settings_;
  std::uint64_t used = 0;
  for (const auto& [name, id] : names) {
    MemEntry& entry = files.entries[name] = inodes_[id]->facts;
    entry.data = bytes(id);
    // One more than the index, because 0 is what an unnumbered entry holds.
    if (numbered) entry.inode = id + 1;
    if (!entry.disk) used += entry.data.size();
  }
  // The clamp gives 0 instead of a wrapped number. A crash can exceed the capacity: when a removal
  // is lost but the file written into the freed space is kept, both are there.
  if (disk_bytes_) files.free_space = *disk_bytes_ - std::min(used, *disk_bytes_);
  if (disk_entries_) {
    files.free_entries = *disk_entries_ - std::min<std::uint64_t>(names.size(), *disk_entries_);
  }
  return files;
}

MemFileSystem CrashFileSystem::FactsNow() const {
  return Directory(
      now_,
      [this](std::size_t id) -> const std::vector<unsigned char>& { return inodes_[id]->now; },
      true);
}

// Nothing when the disk has no limit. Only files that still have a name count, so removing a file
// frees its bytes at once, even under an open handle.
std::optional<std::uint64_t> CrashFileSystem::FreeNow() const {
  if (!disk_bytes_) return std::nullopt;
  std::uint64_t used = 0;
  for (const auto& [name, id] : now_) {
    if (!inodes_[id]->facts.disk) used += inodes_[id]->now.size();
  }
  return *disk_bytes_ - std::min(used, *disk_bytes_);
}

// How many of `size` bytes can be written: first the file size limit cuts, then the free space,
// which only growth uses up. With a file of 900 bytes, position 800, size 400 and 200 free, growth
// is 300, the excess 100, and 300 bytes fit. `error` is set even when everything fits, so it means
// something only when the result is less than `size`.
std::size_t CrashFileSystem::Room(const Inode& inode, std::uint64_t position, std::size_t size,
                                  int* error) const {
  const std::size_t allowed = common::WithinSizeLimit(settings_.file_size_limit, position, size);
  std::size_t fits = allowed;
  const std::optional<std::uint64_t> free = FreeNow();
  if (free && !inode.facts.disk && position + allowed > inode.now.size()) {
    const std::uint64_t growth = position + allowed - inode.now.size();
    if (growth > *free) {
      const std::uint64_t excess = growth - *free;
      fits = excess >= allowed ? 0 : static_cast<std::size_t>(allowed - excess);
    }
  }
  *error = fits < allowed ? ENOSPC : EFBIG;
  return fits;
}

CrashFileSystem::~CrashFileSystem() = default;

void CrashFileSystem::Tick() {
  ++operations_;
  if (!crashed_ && operations_ == crash_after_) TakeCrash();
}

// Starts from the durable names and replays the directory changes, then rebuilds the bytes of each
// file that still has a name. The live state is only read, never altered.
void CrashFileSystem::TakeCrash() {
  crashed_ = true;
  // Each call decides one change by itself, so a later change can survive an earlier one that is
  // lost. The same seed and the same operations repeat the same crash.
  const auto keep = [this] { return keep_all_ || random_() % 2 == 0; };
  std::map<std::string, std::size_t> directory = synced_;
  for (const DirectoryChange& change : changes_) {
    if (!keep()) continue;
    const auto it = directory.find(change.name);
    // An earlier change may have been dropped, so the name must still lead to the inode this
    // change was about.
    const bool here = it != directory.end() && it->second == change.inode;
    switch (change.kind) {
      case DirectoryChange::kLink:
        // If the removal of an older file of this name was lost, the older file keeps the name.
        if (it == directory.end()) directory[change.name] = change.inode;
        break;
      case DirectoryChange::kUnlink:
        if (here) directory.erase(it);
        break;
      case DirectoryChange::kRename:
        // With A removed and B renamed to A, losing only the removal leaves both A and B as they
        // were.
        if (here && directory.count(change.to) == 0) {
          directory.erase(it);
          directory[change.to] = change.inode;
        }
        break;
    }
  }
  std::map<std::size_t, std::vector<unsigned char>> kept;
  for (const auto& [name, id] : directory) {
    const Inode& inode = *inodes_[id];
    std::vector<unsigned char> data = inode.synced;
    for (const Change& change : inode.changes) {
      if (change.truncate) {
        // When the truncation is lost but later writes are kept, the old bytes show wherever those
        // writes do not reach.
        if (keep()) data.clear();
        continue;
      }
      // Whole, not at all, or the sectors of the write that happened to
      // reach the disk, any of them, or those of one parity.
      const unsigned choice = tear_ != Tear::kBySeed ? 2 : keep_all_ ? 1 : random_() % 3;
      // 0 drops the write, 1 keeps it whole, and 2 decides sector by sector; the parity tears
      // always take 2.
      if (choice == 0) continue;
      const std::uint64_t end = change.offset + change.bytes.size();
      for (std::uint64_t from = change.offset; from < end;) {
        // A write of 600 bytes at 500 splits into 500 to 512, 512 to 1024 and 1024 to 1100. The
        // even tear keeps the first and last pieces, the odd tear the middle one.
        const std::uint64_t to = std::min(end, (from / kSector + 1) * kSector);
        const bool even = from / kSector % 2 == 0;
        const bool kept = tear_ == Tear::kEvenSectors  ? even
                          : tear_ == Tear::kOddSectors ? !even
                                                       : choice == 1 || random_() % 2 == 0;
        if (kept) {
          // Growing fills with zeros, so a lost sector before a kept one reads as zeros where the
          // file had no bytes, and as the old bytes elsewhere.
          if (data.size() < to) data.resize(to);
          std::copy(change.bytes.begin() + static_cast<std::ptrdiff_t>(from - change.offset),
                    change.bytes.begin() + static_cast<std::ptrdiff_t>(to - change.offset),
                    data.begin() + static_cast<std::ptrdiff_t>(from));
        }
        from = to;
      }
    }
    kept[id] = std::move(data);
  }
  after_crash_ = Directory(
      directory,
      [&kept](std::size_t id) -> const std::vector<unsigned char>& { return kept.at(id); }, false);
}

MemFileSystem CrashFileSystem::Now() const {
  return Directory(
      now_,
      [this](std::size_t id) -> const std::vector<unsigned char>& { return inodes_[id]->now; },
      false);
}

// Matches names exactly, case included, and gives an empty string when there is no such entry.
std::string CrashFileSystem::Resolve(std::string_view name) const {
  return now_.count(std::string(name)) > 0 ? std::string(name) : "";
}

// Neither checks nor ticks: callers do both first, and a name that is not in now_ would throw.
common::FileHandle CrashFileSystem::Open(const std::string& name, bool writable) {
  return std::make_unique<CrashFile>(*this, now_.at(name), writable, name);
}

namespace {

// Why the entry cannot be opened, for writing too where `write` says so;
// empty when it can.
std::optional<int> Unopenable(const MemEntry& entry, bool write) {
  // A refusal with error 0 is still a refusal, so callers test whether there is a value, not
  // whether it is nonzero.
  if (entry.directory || entry.special) return 0;
  if (write && (entry.read_only || entry.locked)) return EACCES;
  return std::nullopt;
}

}  // namespace

// A failed open ticks too, so it counts as an operation like a successful one.
common::Opened CrashFileSystem::OpenRead(std::string_view name) {
  const std::string match = Resolve(name);
  Tick();
  if (match.empty()) return common::NotOpened(name);
  if (const std::optional<int> error = Unopenable(inodes_[now_.at(match)]->facts, false)) {
    return common::Opened::Refused(common::Presence::kFound, {"open", match, *error});
  }
  return common::Opened::Of(Open(match, false), common::Presence::kFound);
}

common::Opened CrashFileSystem::OpenReadWrite(std::string_view name) {
  const std::string match = Resolve(name);
  Tick();
  if (match.empty()) return common::NotOpened(name);
  if (const std::optional<int> error = Unopenable(inodes_[now_.at(match)]->facts, true)) {
    return common::Opened::Refused(common::Presence::kFound, {"open", match, *error});
  }
  return common::Opened::Of(Open(match, true), common::Presence::kFound);
}

// An existing file is refused under kNew and otherwise emptied in place, keeping its inode; an
// absent one gets a new inode.
common::Opened CrashFileSystem::Create(std::string_view name, common::CreateMode mode) {
  const std::string match = Resolve(name);
  if (!match.empty()) {
    Inode& existing = *inodes_[now_.at(match)];
    const std::optional<int> error =
        mode == common::CreateMode::kNew ? EEXIST : Unopenable(existing.facts, true);
    if (error) {
      Tick();
      return common::Opened::Refused(common::Presence::kFound,
                                     {*error == EEXIST ? "create" : "open", match, *error});
    }
    existing.now.clear();
    // Recorded as a truncation, so until the file is synced a crash may bring the old contents
    // back.
    existing.changes.push_back({true, 0, {}});
    Tick();
    return common::Opened::Of(Open(match, true), common::Presence::kFound);
  }
  const std::string created(name);
  const MemFileSystem facts = FactsNow();
  // Without a limit free_entries holds no value, which never equals 0, so creation goes ahead.
  if (facts.directory_read_only || facts.free_entries == std::uint64_t{0}) {
    Tick();
    return common::Opened::Refused(
        common::Presence::kAbsent,
        {"create", created, facts.directory_read_only ? EACCES : ENOSPC});
  }
  now_[created] = inodes_.size();
  // The link stays pending until SyncDirectory: a crash can lose the new name even after the
  // file's own bytes were synced.
  changes_.push_back({DirectoryChange::kLink, created, "", inodes_.size()});
  inodes_.push_back(std::make_unique<Inode>());
  Tick();
  return common::Opened::Of(Open(created, true), common::Presence::kAbsent);
}

common::Listing CrashFileSystem::List() {
  if (settings_.unlistable) {
    Tick();
    return {{}, common::IoStatus::Failed({"list", ".", EIO})};
  }
  common::Listing listing;
  // In reverse order of names, so that nothing can rely on the order.
  for (auto it = now_.rbegin(); it != now_.rend(); ++it) listing.entries.push_back(it->first);
  Tick();
  return listing;
}

common::EntryFacts CrashFileSystem::Inspect(std::string_view name) {
  Tick();
  return FactsNow().Inspect(name);
}

// Unlike Inspect, this is no crash point.
common::DirectoryFacts CrashFileSystem::InspectDirectory() { return FactsNow().InspectDirectory(); }

namespace {

// Why the entry cannot be removed or renamed by `operation`, as the
// in-memory directory refuses it; 0 when it can.
int Unmovable(const MemEntry& entry, bool directory_read_only) {
  // The order decides which error wins when several apply. A read-only entry is no obstacle, since
  // removing or renaming changes the directory, not the file.
  if (entry.directory) return EISDIR;
  if (entry.locked) return EPERM;
  if (directory_read_only) return EACCES;
  return 0;
}

}  // namespace

common::IoStatus CrashFileSystem::Remove(std::string_view name) {
  const std::string match = Resolve(name);
  const int error = match.empty()
                        ? ENOENT
                        : Unmovable(inodes_[now_.at(match)]->facts, settings_.directory_read_only);
  if (error == 0) {
    // Recorded before the erase, which would take away the inode's index. The inode itself stays
    // in the table for open handles and for a crash that loses the removal.
    changes_.push_back({DirectoryChange::kUnlink, match, "", now_.at(match)});
    now_.erase(match);
  }
  Tick();
  if (error != 0) return common::IoStatus::Failed({"remove", std::string(name), error});
  return common::IoStatus::Ok();
}

// Never replaces an entry: an existing target gives EEXIST, even when it is the source itself. A
// missing source is reported first, then a taken target, then a source that cannot be moved.
common::IoStatus CrashFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string source = Resolve(from);
  if (!source.empty()) {
    if (const int error = Unmovable(inodes_[now_.at(source)]->facts, settings_.directory_read_only);
        error != 0 && Resolve(to).empty()) {
      Tick();
      return common::IoStatus::Failed({"rename", source, error});
    }
  }
  const bool done = !source.empty() && Resolve(to).empty();
  if (done) {
    const std::size_t id = now_.at(source);
    changes_.push_back({DirectoryChange::kRename, source, std::string(to), id});
    now_.erase(source);
    now_[std::string(to)] = id;
  }
  Tick();
  if (done) return common::IoStatus::Ok();
  return common::IoStatus::Failed(
      {"rename", std::string(source.empty() ? from : to), source.empty() ? ENOENT : EEXIST});
}

common::IoStatus CrashFileSystem::SyncDirectory() {
  // Makes names durable but not bytes: a new file whose contents were never synced can come back
  // from a crash empty or torn under its durable name.
  synced_ = now_;
  changes_.clear();
  Tick();
  return common::IoStatus::Ok();
}

common::LockTry CrashFileSystem::TryLockDirectory(common::LockMode mode) {
  // Answered by settings_ directly and without a tick, so lock attempts do not move the crash
  // points.
  return settings_.TryLockDirectory(mode);
}

}  // namespace testing_support
