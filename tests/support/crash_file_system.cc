#include "tests/support/crash_file_system.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace testing_support {

namespace {

constexpr std::uint64_t kSector = 512;

class CrashFile final : public common::File {
 public:
  CrashFile(CrashFileSystem& fs, std::size_t inode, bool writable, std::string name)
      : fs_(fs), inode_(inode), writable_(writable), name_(std::move(name)) {}

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (closed_) return common::IoResult::Stopped({"read", name_, EBADF});
    const std::vector<unsigned char>& data = fs_.Node(inode_).now;
    const std::size_t available = position_ < data.size() ? data.size() - position_ : 0;
    const std::size_t n = std::min(size, available);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    fs_.Tick();
    return common::IoResult::Done(n);
  }

  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (closed_ || !writable_) return common::IoResult::Stopped({"write", name_, EBADF});
    CrashFileSystem::Inode& inode = fs_.Node(inode_);
    if (inode.now.size() < position_ + size) inode.now.resize(position_ + size);
    std::copy_n(buffer, size, inode.now.begin() + static_cast<std::ptrdiff_t>(position_));
    inode.changes.push_back({false, position_, std::vector<unsigned char>(buffer, buffer + size)});
    position_ += size;
    fs_.Tick();
    return common::IoResult::Done(size);
  }

  // One operation each, as a Read or Write is.
  common::IoResult ReadAt(std::uint64_t position, unsigned char* buffer,
                          std::size_t size) override {
    if (!closed_) position_ = static_cast<std::size_t>(position);
    return Read(buffer, size);
  }

  common::IoResult WriteAt(std::uint64_t position, const unsigned char* buffer,
                           std::size_t size) override {
    if (!closed_) position_ = static_cast<std::size_t>(position);
    return Write(buffer, size);
  }

  common::Outcome Seek(std::uint64_t position) override {
    if (closed_) return common::Outcome::Failed(common::IoFault{"seek", name_, EBADF});
    position_ = static_cast<std::size_t>(position);
    fs_.Tick();
    return common::Outcome::Ok();
  }

  std::optional<std::uint64_t> Size() override {
    if (closed_) return std::nullopt;
    return fs_.Node(inode_).now.size();
  }

  common::Outcome Sync() override {
    if (closed_) return common::Outcome::Failed(common::IoFault{"sync", name_, EBADF});
    CrashFileSystem::Inode& inode = fs_.Node(inode_);
    inode.synced = inode.now;
    inode.changes.clear();
    fs_.Tick();
    return common::Outcome::Ok();
  }

  // Makes nothing durable: a crash keeps what it would have kept.
  void StartWriteback() override {}

  common::Outcome Close() override {
    if (closed_) return common::Outcome::Failed(common::IoFault{"close", name_, EBADF});
    closed_ = true;
    fs_.Tick();
    return common::Outcome::Ok();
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

std::vector<CrashChoice> CrashChoices(unsigned seeds) {
  std::vector<CrashChoice> choices;
  for (unsigned seed = 0; seed < seeds; ++seed) choices.push_back({seed, Tear::kBySeed});
  choices.push_back({0, Tear::kEvenSectors});
  choices.push_back({0, Tear::kOddSectors});
  return choices;
}

CrashFileSystem::CrashFileSystem(const MemFileSystem& start, std::size_t crash_after, unsigned seed,
                                 Tear tear)
    : crash_after_(crash_after),
      random_(seed),
      keep_all_(seed == 0 || tear != Tear::kBySeed),
      tear_(tear) {
  for (const auto& [name, entry] : start.entries) {
    auto inode = std::make_unique<Inode>();
    inode->now = entry.data;
    inode->synced = entry.data;
    now_[name] = synced_[name] = inodes_.size();
    inodes_.push_back(std::move(inode));
  }
}

CrashFileSystem::~CrashFileSystem() = default;

void CrashFileSystem::Tick() {
  ++operations_;
  if (!crashed_ && operations_ == crash_after_) TakeCrash();
}

void CrashFileSystem::TakeCrash() {
  crashed_ = true;
  const auto keep = [this] { return keep_all_ || random_() % 2 == 0; };
  std::map<std::string, std::size_t> directory = synced_;
  for (const DirectoryChange& change : changes_) {
    if (!keep()) continue;
    const auto it = directory.find(change.name);
    const bool here = it != directory.end() && it->second == change.inode;
    switch (change.kind) {
      case DirectoryChange::kLink:
        if (it == directory.end()) directory[change.name] = change.inode;
        break;
      case DirectoryChange::kUnlink:
        if (here) directory.erase(it);
        break;
      case DirectoryChange::kRename:
        if (here && directory.count(change.to) == 0) {
          directory.erase(it);
          directory[change.to] = change.inode;
        }
        break;
    }
  }
  after_crash_.entries.clear();
  for (const auto& [name, id] : directory) {
    const Inode& inode = *inodes_[id];
    std::vector<unsigned char> data = inode.synced;
    for (const Change& change : inode.changes) {
      if (change.truncate) {
        if (keep()) data.clear();
        continue;
      }
      // Whole, not at all, or the sectors of the write that happened to
      // reach the disk, any of them, or those of one parity.
      const unsigned choice = tear_ != Tear::kBySeed ? 2 : keep_all_ ? 1 : random_() % 3;
      if (choice == 0) continue;
      const std::uint64_t end = change.offset + change.bytes.size();
      for (std::uint64_t from = change.offset; from < end;) {
        const std::uint64_t to = std::min(end, (from / kSector + 1) * kSector);
        const bool even = from / kSector % 2 == 0;
        const bool kept = tear_ == Tear::kEvenSectors  ? even
                          : tear_ == Tear::kOddSectors ? !even
                                                       : choice == 1 || random_() % 2 == 0;
        if (kept) {
          if (data.size() < to) data.resize(to);
          std::copy(change.bytes.begin() + static_cast<std::ptrdiff_t>(from - change.offset),
                    change.bytes.begin() + static_cast<std::ptrdiff_t>(to - change.offset),
                    data.begin() + static_cast<std::ptrdiff_t>(from));
        }
        from = to;
      }
    }
    after_crash_.entries[name].data = std::move(data);
  }
}

MemFileSystem CrashFileSystem::Now() const {
  MemFileSystem files;
  for (const auto& [name, id] : now_) files.entries[name].data = inodes_[id]->now;
  return files;
}

std::string CrashFileSystem::Resolve(std::string_view name) const {
  return now_.count(std::string(name)) > 0 ? std::string(name) : "";
}

common::FileHandle CrashFileSystem::Open(const std::string& name, bool writable) {
  return std::make_unique<CrashFile>(*this, now_.at(name), writable, name);
}

common::Opened CrashFileSystem::OpenRead(std::string_view name) {
  const std::string match = Resolve(name);
  Tick();
  if (match.empty()) return common::NotOpened(name);
  return common::Opened::Of(Open(match, false), common::Presence::kFound);
}

common::Opened CrashFileSystem::OpenReadWrite(std::string_view name) {
  const std::string match = Resolve(name);
  Tick();
  if (match.empty()) return common::NotOpened(name);
  return common::Opened::Of(Open(match, true), common::Presence::kFound);
}

common::Opened CrashFileSystem::Create(std::string_view name, common::CreateMode mode) {
  const std::string match = Resolve(name);
  if (!match.empty()) {
    if (mode == common::CreateMode::kNew) {
      Tick();
      return common::Opened::Refused(common::Presence::kFound, {"create", match, EEXIST});
    }
    Inode& existing = *inodes_[now_.at(match)];
    existing.now.clear();
    existing.changes.push_back({true, 0, {}});
    Tick();
    return common::Opened::Of(Open(match, true), common::Presence::kFound);
  }
  const std::string created(name);
  now_[created] = inodes_.size();
  changes_.push_back({DirectoryChange::kLink, created, "", inodes_.size()});
  inodes_.push_back(std::make_unique<Inode>());
  Tick();
  return common::Opened::Of(Open(created, true), common::Presence::kAbsent);
}

common::Listing CrashFileSystem::List() {
  common::Listing listing;
  // In reverse order of names, so that nothing can rely on the order.
  for (auto it = now_.rbegin(); it != now_.rend(); ++it) listing.entries.push_back(it->first);
  Tick();
  return listing;
}

common::EntryFacts CrashFileSystem::Inspect(std::string_view name) {
  const bool there = !Resolve(name).empty();
  Tick();
  if (!there) return {common::EntryKind::kAbsent, false};
  return {common::EntryKind::kFile, true};
}

common::Outcome CrashFileSystem::Remove(std::string_view name) {
  const std::string match = Resolve(name);
  if (!match.empty()) {
    changes_.push_back({DirectoryChange::kUnlink, match, "", now_.at(match)});
    now_.erase(match);
  }
  Tick();
  return match.empty() ? common::Outcome::Failed() : common::Outcome::Ok();
}

common::Outcome CrashFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string source = Resolve(from);
  const bool done = !source.empty() && Resolve(to).empty();
  if (done) {
    const std::size_t id = now_.at(source);
    changes_.push_back({DirectoryChange::kRename, source, std::string(to), id});
    now_.erase(source);
    now_[std::string(to)] = id;
  }
  Tick();
  return done ? common::Outcome::Ok() : common::Outcome::Failed();
}

common::Outcome CrashFileSystem::SyncDirectory() {
  synced_ = now_;
  changes_.clear();
  Tick();
  return common::Outcome::Ok();
}

common::LockTry CrashFileSystem::TryLockDirectory(common::LockMode) {
  return {common::LockTry::kTaken, std::make_unique<common::HeldLock>()};
}

}  // namespace testing_support
