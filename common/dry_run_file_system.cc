#include "common/dry_run_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "common/message_text.h"

namespace common {

namespace {

// Whether every one of the `count` bytes (at least one) is the first. Eight
// bytes at a time, four words in hand, each group of 256 bytes tested once:
// plain loads, where memcmp on some machines (and in their emulators)
// compares a byte at a time.
bool OneByteRepeated(const unsigned char* data, std::size_t count) {
  const std::uint64_t pattern = std::uint64_t{0x0101010101010101} * data[0];
  const auto differs = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    return word ^ pattern;
  };
  constexpr std::size_t kGroup = 256;
  std::size_t i = 0;
  for (; i + kGroup <= count; i += kGroup) {
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    for (std::size_t j = i; j < i + kGroup; j += 32) {
      a |= differs(j);
      b |= differs(j + 8);
      c |= differs(j + 16);
      d |= differs(j + 24);
    }
    if ((a | b | c | d) != 0) return false;
  }
  for (; i < count; ++i) {
    if (data[i] != data[0]) return false;
  }
  return true;
}

// A run of bytes that the run wrote: one byte over and over, or as they are.
struct Extent {
  // A uniform run keeps only its length and fill, so a large file of one byte value needs no
  // memory for its content. Otherwise bytes holds exactly length bytes.
  std::uint64_t length = 0;
  bool uniform = true;
  unsigned char fill = 0;
  std::vector<unsigned char> bytes;  // when not uniform

  // The part [from, to) of it, counted from its start.
  Extent Slice(std::uint64_t from, std::uint64_t to) const {
    Extent part{to - from, uniform, fill, {}};
    if (!uniform) {
      part.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        bytes.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return part;
  }
};

// The block must not be 0, which Block and BlockOf ensure with a minimum of 1. With blocks of
// 4096, both 1 and 4096 bytes give 4096, and 0 gives 0.
std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t block) {
  return (bytes + block - 1) / block * block;
}

// How a handle came to write its file, for the line it tells when closed.
enum class Made {
  kNot,      // opened for reading
  kNew,      // made where there was no file
  kAnew,     // a file that was there, emptied
  kWritten,  // a file that was there, opened for reading and writing
};

}  // namespace

struct DryRunFileSystem::State {
  Console& actions;
  DryRunRecord* record;
  // What the directory below offers, asked once, with the bytes and the
  // entries that the run's own files have taken counted off or given back.
  std::optional<DirectoryFacts> disk;
  // The other disks that links of the directory lead to, by their id, with
  // the bytes that the run's writes through the links have taken.
  std::map<std::uint64_t, OtherDisk> others = {};

  void Tell(const std::string& line) const { actions.Write("would " + line + "\n"); }
  // The change as a value, with what its disk has left after it.
  void Record(DryRunChange change) {
    if (record == nullptr) return;
    if (disk) {
      change.free_after = FreeOf(change.disk);
      change.entries_after = disk->free_entries;
    }
    record->changes.push_back(std::move(change));
  }
  // A call that the disk would fail.
  void Failed(const IoFault& call, std::optional<std::uint64_t> on = std::nullopt) const {
    if (record != nullptr) record->failures.push_back({call, on});
  }
  std::uint64_t Block() const { return std::max<std::uint64_t>(disk->block_size, 1); }
  // The free space of the disk that a file's bytes go to, and its block.
  std::optional<std::uint64_t>& FreeOf(const std::optional<std::uint64_t>& other) {
    return other ? others.at(*other).free_bytes : disk->free_bytes;
  }
  std::uint64_t BlockOf(const std::optional<std::uint64_t>& other) const {
    return other ? std::max<std::uint64_t>(others.at(*other).block_size, 1) : Block();
  }
  // The disk of an entry below, as its facts tell it: registered the first
  // time.
  std::optional<std::uint64_t> DiskOf(const EntryFacts& facts) {
    if (!facts.other_disk) return std::nullopt;
    others.try_emplace(facts.other_disk->id, *facts.other_disk);
    if (record != nullptr) record->other_disks.try_emplace(facts.other_disk->id, *facts.other_disk);
    return facts.other_disk->id;
  }
};

struct DryRunFileSystem::Node {
  std::string name;  // as it stands now
  FileHandle below;  // the file below, read where nothing was written; null: none
  std::uint64_t below_size = 0;
  std::uint64_t size = 0;
  std::uint64_t charged = 0;                // the free space it takes, when that is counted
  std::optional<std::uint64_t> other_disk;  // the disk a link leads to; none: the directory's
  std::map<std::uint64_t, Extent> extents;  // by offset, none overlapping

  // Leaves charged alone: Release has to give that space back first.
  void Empty() {
    below.reset();
    below_size = 0;
    size = 0;
    extents.clear();
  }

  // The whole file is one byte over and over: that byte.
  std::optional<unsigned char> Fill() const {
    // An empty file has no extent and so no fill. A file still partly read from below fails here
    // or at the length test.
    if (extents.size() != 1 || extents.begin()->first != 0) return std::nullopt;
    const Extent& only = extents.begin()->second;
    if (!only.uniform || only.length != size) return std::nullopt;
    return only.fill;
  }

  IoResult ReadAt(std::uint64_t at, unsigned char* buffer, std::size_t want) {
    if (at >= size) return IoResult::Done(0);
    const std::uint64_t end = std::min<std::uint64_t>(size, at + want);
    std::uint64_t p = at;
    while (p < end) {
      auto next = extents.upper_bound(p);
      if (next != extents.begin()) {
        const auto& [start, extent] = *std::prev(next);
        if (start + extent.length > p) {
          const std::uint64_t stop = std::min(end, start + extent.length);
          if (extent.uniform) {
            std::memset(buffer + (p - at), extent.fill, stop - p);
          } else {
            std::memcpy(buffer + (p - at), extent.bytes.data() + (p - start), stop - p);
          }
          p = stop;
          continue;
        }
      }
      const std::uint64_t stop = std::min(end, next == extents.end() ? end : next->first);
      if (p < below_size) {
        const std::uint64_t from_below = std::min(stop, below_size) - p;
        const std::size_t moved = static_cast<std::size_t>(p - at);
        if (!below) return IoResult::Stopped({"read", name, EBADF}, moved);
        if (IoStatus sought = below->Seek(p); !sought.IsOk()) return {std::move(sought), moved};
        const IoResult read = below->Read(buffer + (p - at), from_below);
        if (!read.IsOk() || read.count != from_below) {
          const std::size_t count = static_cast<std::size_t>(p - at + read.count);
          return read.IsOk() ? IoResult::Stopped({"read", name, 0}, count)
                             : IoResult{read.status, count};
        }
        p += from_below;
      } else {
        // Past the end of the file below and before a write: a hole.
        std::memset(buffer + (p - at), 0, stop - p);
        p = stop;
      }
    }
    return IoResult::Done(static_cast<std::size_t>(end - at));
  }

  void WriteAt(std::uint64_t at, const unsigned char* data, std::size_t count) {
    if (count == 0) return;
    const std::uint64_t end = at + count;
    auto it = extents.lower_bound(at);
    if (it != extents.begin() && std::prev(it)->first + std::prev(it)->second.length > at) --it;
    while (it != extents.end() && it->first < end) {
      const std::uint64_t start = it->first;
      const Extent old = std::move(it->second);
      it = extents.erase(it);
      if (start < at) extents.emplace(start, old.Slice(0, at - start));
      if (start + old.length > end) {
        extents.emplace(end, old.Slice(end - start, old.length));
      }
    }
    Extent written{count, true, data[0], {}};
    if (!OneByteRepeated(data, count)) {
      written.uniform = false;
      written.bytes.assign(data, data + count);
    }
    auto placed = extents.emplace(at, std::move(written)).first;
    // A run of fill written a buffer at a time stays one run.
    if (placed != extents.begin()) {
      auto before = std::prev(placed);
      Extent& left = before->second;
      if (left.uniform && placed->second.uniform && left.fill == placed->second.fill &&
          before->first + left.length == at) {
        left.length += placed->second.length;
        extents.erase(placed);
        placed = before;
      }
    }
    auto after = std::next(placed);
    if (after != extents.end() && placed->second.uniform && after->second.uniform &&
        placed->second.fill == after->second.fill &&
        placed->first + placed->second.length == after->first) {
      placed->second.length += after->second.length;
      extents.erase(after);
    }
    size = std::max(size, end);
  }
};

namespace {

class DryRunFile final : public File {
 public:
  DryRunFile(std::shared_ptr<DryRunFileSystem::State> state,
             std::shared_ptr<DryRunFileSystem::Node> node, Made made)
      : state_(std::move(state)), node_(std::move(node)), made_(made) {}
  ~DryRunFile() override { Told(); }
  DryRunFile(const DryRunFile&) = delete;
  DryRunFile& operator=(const DryRunFile&) = delete;

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (closed_ || made_ == Made::kAnew) return IoResult::Stopped({"read", node_->name, EBADF});
    IoResult read = node_->ReadAt(position_, buffer, size);
    position_ += read.count;
    return read;
  }

  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (closed_ || made_ == Made::kNot) return IoResult::Stopped({"write", node_->name, EBADF});
    const std::size_t within = WithinSizeLimit(state_->disk->file_size_limit, position_, size);
    const std::size_t fits = Charge(within);
    node_->WriteAt(position_, buffer, fits);
    if (fits > 0) {
      written_from_ = std::min(written_from_, position_);
      written_to_ = std::max(written_to_, position_ + fits);
    }
    position_ += fits;
    if (fits == size) return IoResult::Done(fits);
    // What the file-size limit or the disk did not take.
    const IoFault cut{"write", node_->name, within < size ? EFBIG : ENOSPC};
    state_->Failed(cut, node_->other_disk);
    return IoResult::Stopped(cut, fits);
  }

  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
    position_ = position;
    return Read(buffer, size);
  }

  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override {
    position_ = position;
    return Write(buffer, size);
  }

  IoStatus Seek(std::uint64_t position) override {
    if (closed_) return IoStatus::Failed(IoFault{"seek", node_->name, EBADF});
    position_ = position;
    return IoStatus::Ok();
  }

  Sized Size() override {
    if (closed_) return Sized::Failed({"size", node_->name, EBADF});
    return Sized::Of(node_->size);
  }

  IoStatus Sync() override {
    return closed_ ? IoStatus::Failed(IoFault{"sync", node_->name, EBADF}) : IoStatus::Ok();
  }
  void StartWriteback() override {}

  IoStatus Close() override {
    if (closed_) return IoStatus::Failed(IoFault{"close", node_->name, EBADF});
    Told();
    closed_ = true;
    return IoStatus::Ok();
  }

 private:
  // The bytes of a write of `size` from here that the disk takes: all, or
  // those that its free space holds.
  std::size_t Charge(std::size_t size) {
    std::optional<std::uint64_t>& free = state_->FreeOf(node_->other_disk);
    const std::uint64_t end = position_ + size;
    // Unknown free space limits nothing, and a write that ends within blocks already charged costs
    // nothing.
    if (!free || end <= node_->charged) return size;
    const std::uint64_t block = state_->BlockOf(node_->other_disk);
    std::uint64_t want = RoundUp(end, block) - node_->charged;
    std::size_t fits = size;
    if (want > *free) {
      // Only whole free blocks count. With blocks of 4096, 4096 charged and 8192 free, a write of
      // 10000 bytes at 4000 wants 12288 more; room is 12288, so 8288 bytes fit and the 8192 free
      // bytes are used up.
      const std::uint64_t room = node_->charged + *free / block * block;
      fits = room > position_
                 ? static_cast<std::size_t>(std::min<std::uint64_t>(size, room - position_))
                 : 0;
      want = RoundUp(position_ + fits, block) > node_->charged
                 ? RoundUp(position_ + fits, block) - node_->charged
                 : 0;
    }
    *free -= want;
    node_->charged += want;
    return fits;
  }

  // The line of what the handle did, once.
  void Told() {
    if (told_) return;
    told_ = true;
    const std::string& name = node_->name;
    switch (made_) {
      case Made::kNot:
        return;
      case Made::kNew:
      case Made::kAnew: {
        std::string line =
            "make " + name + (made_ == Made::kAnew ? " anew, " : ", ") + Bytes(node_->size);
        if (const std::optional<unsigned char> fill = node_->Fill()) line += " of " + Hex(*fill);
        state_->Tell(line);
        state_->Record({made_ == Made::kAnew ? DryRunChange::kMakeAnew : DryRunChange::kMake, name,
                        "", node_->size, node_->other_disk});
        return;
      }
      case Made::kWritten:
        if (written_to_ == 0) return;
        state_->Tell("write bytes " + std::to_string(written_from_) + " to " +
                     std::to_string(written_to_ - 1) + " of " + name);
        state_->Record({DryRunChange::kWrite, name, "", written_to_, node_->other_disk});
        return;
    }
  }

  std::shared_ptr<DryRunFileSystem::State> state_;
  std::shared_ptr<DryRunFileSystem::Node> node_;
  Made made_;
  std::uint64_t position_ = 0;
  // The highest value, so that the first write's position replaces it in std::min.
  std::uint64_t written_from_ = UINT64_MAX;
  std::uint64_t written_to_ = 0;
  bool closed_ = false;
  bool told_ = false;
};

}  // namespace

DryRunFileSystem::DryRunFileSystem(Directory& base, Console& actions, DryRunRecord* record)
    : DirectoryWrapper(base),
      state_(std::make_shared<State>(State{actions, record, std::nullopt})) {}

DirectoryFacts& DryRunFileSystem::Disk() {
  if (!state_->disk) {
    state_->disk = Base().InspectDirectory();
    if (state_->record != nullptr) state_->record->start = *state_->disk;
  }
  return *state_->disk;
}

Opened DryRunFileSystem::Refused(Presence presence, IoFault why) {
  state_->Failed(why);
  return Opened::Refused(presence, std::move(why));
}

IoStatus DryRunFileSystem::Refused(IoFault why) {
  state_->Failed(why);
  return IoStatus::Failed(std::move(why));
}

// With charged set to 0, a second call gives back nothing, and new writes to an emptied file pay
// for their blocks again.
void DryRunFileSystem::Release(Node& node) {
  Disk();
  std::optional<std::uint64_t>& free = state_->FreeOf(node.other_disk);
  if (free) *free += node.charged;
  node.charged = 0;
}

std::shared_ptr<DryRunFileSystem::Node> DryRunFileSystem::NodeOf(const std::string& entry) const {
  // An exact match: callers pass an entry that Find has already resolved without regard to case.
  const auto found = nodes_.find(entry);
  return found == nodes_.end() ? nullptr : found->second;
}

std::shared_ptr<DryRunFileSystem::Node> DryRunFileSystem::NodeOver(
    const std::string& name, FileHandle below, std::optional<std::uint64_t> other_disk) {
  auto node = std::make_shared<Node>();
  node->name = name;
  node->other_disk = other_disk;
  if (below) node->below_size = below->Size().Known().value_or(0);
  node->below = std::move(below);
  node->size = node->below_size;
  node->charged = RoundUp(node->size, state_->BlockOf(other_disk));
  return node;
}

void DryRunFileSystem::GiveBackBelow(const std::string& entry,
                                     std::optional<std::uint64_t> other_disk) {
  Disk();
  std::optional<std::uint64_t>& free = state_->FreeOf(other_disk);
  if (!free) return;
  const Opened opened = Base().OpenRead(entry);
  if (!opened.file) return;
  if (const std::optional<std::uint64_t> size = opened.file->Size().Known()) {
    *free += RoundUp(*size, state_->BlockOf(other_disk));
  }
  opened.file->Close();
}

Listing DryRunFileSystem::List() {
  Listing listing = Base().List();
  if (!listing.status.IsOk()) return listing;
  std::erase_if(listing.entries,
                [&](const std::string& entry) { return hidden_.count(entry) > 0; });
  for (const auto& [entry, node] : nodes_) listing.entries.push_back(entry);
  return listing;
}

Opened DryRunFileSystem::OpenRead(std::string_view name) {
  const std::string entry(name);
  if (std::shared_ptr<Node> node = NodeOf(entry)) {
    return Opened::Of(std::make_unique<DryRunFile>(state_, std::move(node), Made::kNot),
                      Presence::kFound);
  }
  if (hidden_.count(entry) > 0) return NotOpened(name);
  return Base().OpenRead(entry);
}

Opened DryRunFileSystem::OpenReadWrite(std::string_view name) {
  const std::string entry(name);
  Disk();
  std::shared_ptr<Node> node = NodeOf(entry);
  if (!node) {
    if (hidden_.count(entry) > 0) return NotOpened(name);
    // Opened below as the run would open it, and only read from.
    Opened below = Base().OpenReadWrite(entry);
    if (!below.file) {
      if (below.status.Fault()) state_->Failed(*below.status.Fault());
      return below;
    }
    node = NodeOver(entry, std::move(below.file), state_->DiskOf(Base().Inspect(entry)));
    nodes_[entry] = node;
    hidden_.insert(entry);
  }
  return Opened::Of(std::make_unique<DryRunFile>(state_, std::move(node), Made::kWritten),
                    Presence::kFound);
}

Opened DryRunFileSystem::Create(std::string_view name, CreateMode mode) {
  const std::string entry(name);
  DirectoryFacts& disk = Disk();
  if (mode == CreateMode::kNew) {
    if (Inspect(entry).kind != EntryKind::kAbsent) {
      return Refused(Presence::kFound, {"create", entry, EEXIST});
    }
    if (!disk.may_create) return Refused(Presence::kAbsent, {"create", entry, EACCES});
    if (disk.free_entries == std::uint64_t{0}) {
      return Refused(Presence::kAbsent, {"create", entry, ENOSPC});
    }
    if (disk.free_entries) --*disk.free_entries;
    auto node = NodeOver(entry, nullptr, std::nullopt);
    nodes_[node->name] = node;
    return Opened::Of(std::make_unique<DryRunFile>(state_, std::move(node), Made::kNew),
                      Presence::kAbsent);
  }
  std::shared_ptr<Node> node = NodeOf(entry);
  if (node) {
    Release(*node);
    node->Empty();
  } else {
    const EntryFacts facts = Inspect(entry);
    if (facts.kind == EntryKind::kAbsent) return NotOpened(name);
    if (facts.kind != EntryKind::kFile) return Refused(Presence::kFound, {"open", entry, 0});
    if (!facts.writable) return Refused(Presence::kFound, {"open", entry, EACCES});
    // Emptied through a link, the file stays on the disk the link leads to.
    const std::optional<std::uint64_t> other_disk = state_->DiskOf(facts);
    GiveBackBelow(entry, other_disk);
    node = NodeOver(entry, nullptr, other_disk);
    nodes_[entry] = node;
    hidden_.insert(entry);
  }
  return Opened::Of(std::make_unique<DryRunFile>(state_, std::move(node), Made::kAnew),
                    Presence::kFound);
}

IoStatus DryRunFileSystem::Remove(std::string_view name) {
  const std::string entry(name);
  const EntryFacts facts = Inspect(entry);
  if (facts.kind == EntryKind::kAbsent) return IoStatus::Failed(IoFault{"remove", entry, ENOENT});
  if (!Disk().may_create) return Refused(IoFault{"remove", entry, EACCES});
  if (std::shared_ptr<Node> node = NodeOf(entry)) {
    Release(*node);
    nodes_.erase(entry);
  } else {
    if (facts.kind == EntryKind::kDirectory || facts.removal != Removal::kAllowed) {
      return Refused(IoFault{"remove", entry, EPERM});
    }
    // A link to another disk goes alone: its file stays there.
    if (!facts.other_disk) GiveBackBelow(entry, std::nullopt);
    hidden_.insert(entry);
  }
  if (Disk().free_entries) ++*Disk().free_entries;
  state_->Tell("remove " + entry);
  state_->Record({DryRunChange::kRemove, entry, "", 0});
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::Rename(std::string_view name, std::string_view to) {
  const std::string entry(name);
  const EntryFacts facts = Inspect(entry);
  if (facts.kind == EntryKind::kAbsent) return IoStatus::Failed(IoFault{"rename", entry, ENOENT});
  if (Inspect(to).kind != EntryKind::kAbsent) {
    return Refused(IoFault{"rename", std::string(to), EEXIST});
  }
  if (!Disk().may_create) return Refused(IoFault{"rename", entry, EACCES});
  std::shared_ptr<Node> node = NodeOf(entry);
  if (node) {
    nodes_.erase(entry);
    node->name = std::string(to);
  } else {
    if (facts.removal != Removal::kAllowed) return Refused(IoFault{"rename", entry, EPERM});
    node = NodeOver(std::string(to), Base().OpenRead(entry).file, state_->DiskOf(facts));
    hidden_.insert(entry);
  }
  nodes_[node->name] = node;
  state_->Tell("rename " + entry + " to " + std::string(to));
  state_->Record({DryRunChange::kRename, entry, std::string(to), 0, node->other_disk});
  return IoStatus::Ok();
}

EntryFacts DryRunFileSystem::Inspect(std::string_view name) {
  const std::string entry(name);
  if (NodeOf(entry)) return {EntryKind::kFile, true};
  if (hidden_.count(entry) > 0) return {EntryKind::kAbsent, false};
  return Base().Inspect(entry);
}

// A copy with the run's own use counted in, so a caller that checks for space sees what earlier
// steps left.
DirectoryFacts DryRunFileSystem::InspectDirectory() { return Disk(); }

}  // namespace common
