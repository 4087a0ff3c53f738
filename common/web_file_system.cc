// The file system of the browser: a directory is the set of files that the
// operator opened for one board (web_directory.h), their bytes held by the
// page and moved in slices (web_host.h). The process's current directory is
// none: the programs' own entry is never run on the page.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <utility>

#include "common/os_file_system.h"
#include "common/web_directory.h"
#include "common/web_host.h"

namespace common {

namespace {

// The largest slice moved in one call.
constexpr std::size_t kLargestSlice = 1u << 30;

// What a call on the page's file failed at: the page gives no reason.
IoFault Refused(const char* operation, const std::string& name, int error = EIO) {
  return {operation, name, error};
}

class WebFile final : public File {
 public:
  WebFile(std::int32_t file, std::string name) : file_(file), name_(std::move(name)) {}

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (!open_) return IoResult::Stopped(Refused("read", name_, EBADF));
    IoResult result = IoResult::Done(0);
    while (result.count < size) {
      const std::size_t slice = std::min(size - result.count, kLargestSlice);
      const std::int32_t n =
          VokHostRead(file_, Position(), buffer + result.count, static_cast<std::int32_t>(slice));
      if (n < 0) result.status = IoStatus::Failed(Refused("read", name_));
      if (n <= 0) break;
      Advance(result, n);
    }
    return result;
  }

  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (!open_) return IoResult::Stopped(Refused("write", name_, EBADF));
    IoResult result = IoResult::Done(0);
    while (result.count < size) {
      const std::size_t slice = std::min(size - result.count, kLargestSlice);
      const std::int32_t n =
          VokHostWrite(file_, Position(), buffer + result.count, static_cast<std::int32_t>(slice));
      if (n <= 0) {
        result.status = IoStatus::Failed(Refused("write", name_));
        break;
      }
      Advance(result, n);
    }
    return result;
  }

  // Every call of the page takes a position: these are the calls above,
  // from there.
  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
    if (!Seek(position).IsOk()) return IoResult::Stopped(Refused("read", name_, Unmoved()));
    return Read(buffer, size);
  }

  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override {
    if (!Seek(position).IsOk()) return IoResult::Stopped(Refused("write", name_, Unmoved()));
    return Write(buffer, size);
  }

  IoStatus Seek(std::uint64_t position) override {
    if (!open_) return IoStatus::Failed(Refused("seek", name_, EBADF));
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return IoStatus::Failed(Refused("seek", name_, EINVAL));
    }
    position_ = position;
    return IoStatus::Ok();
  }

  Sized Size() override {
    if (!open_) return Sized::Failed(Refused("size", name_, EBADF));
    const std::int64_t size = VokHostSize(file_);
    if (size < 0) return Sized::Failed(Refused("size", name_));
    return Sized::Of(static_cast<std::uint64_t>(size));
  }

  IoStatus Sync() override {
    return open_ ? IoStatus::Ok() : IoStatus::Failed(Refused("sync", name_, EBADF));
  }

  // The page holds the files itself: there is no disk to start on.
  void StartWriteback() override {}

  IoStatus Close() override {
    const bool was_open = open_;
    open_ = false;
    return was_open ? IoStatus::Ok() : IoStatus::Failed(Refused("close", name_, EBADF));
  }

 private:
  std::int64_t Position() const { return static_cast<std::int64_t>(position_); }
  // Why a Seek failed: a closed file, or a position past the page's.
  int Unmoved() const { return open_ ? EINVAL : EBADF; }
  void Advance(IoResult& result, std::int32_t n) {
    result.count += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }

  std::int32_t file_;
  std::string name_;
  std::uint64_t position_ = 0;
  bool open_ = true;
};

}  // namespace

WebEntry* WebDirectory::EntryOf(std::string_view name) {
  for (WebEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The entry of that name, opened.
Opened WebDirectory::OpenEntry(std::string_view name) {
  const WebEntry* entry = EntryOf(name);
  if (entry == nullptr) return NotOpened(name);
  return Opened::Of(std::make_unique<WebFile>(entry->file, entry->name), Presence::kFound);
}

// The page's directory is listed whole, always.
Listing WebDirectory::List() {
  Listing listing;
  for (const WebEntry& entry : entries_) listing.entries.push_back(entry.name);
  return listing;
}

Opened WebDirectory::OpenRead(std::string_view entry) { return OpenEntry(entry); }

Opened WebDirectory::OpenReadWrite(std::string_view entry) { return OpenEntry(entry); }

Opened WebDirectory::Create(std::string_view name, CreateMode mode) {
  WebEntry* entry = EntryOf(name);
  if (entry == nullptr) {
    entries_.push_back({std::string(name), VokHostCreate()});
    return Opened::Of(std::make_unique<WebFile>(entries_.back().file, std::string(name)),
                      Presence::kAbsent);
  }
  if (mode == CreateMode::kNew) {
    return Opened::Refused(Presence::kFound, {"create", entry->name, EEXIST});
  }
  if (VokHostEmpty(entry->file) != 0)
    return Opened::Refused(Presence::kFound, Refused("open", entry->name));
  return Opened::Of(std::make_unique<WebFile>(entry->file, entry->name), Presence::kFound);
}

IoStatus WebDirectory::Remove(std::string_view name) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [name](const WebEntry& each) { return each.name == name; });
  if (found == entries_.end()) return IoStatus::Failed({"remove", std::string(name), ENOENT});
  entries_.erase(found);
  return IoStatus::Ok();
}

IoStatus WebDirectory::Rename(std::string_view name, std::string_view to) {
  WebEntry* entry = EntryOf(name);
  if (entry == nullptr) return IoStatus::Failed({"rename", std::string(name), ENOENT});
  entry->name = std::string(to);
  return IoStatus::Ok();
}

IoStatus WebDirectory::SyncDirectory() { return IoStatus::Ok(); }

// Every opened file is a file the page holds, and may be written.
// Each is a file of its own: the page's number of it is its identity.
EntryFacts WebDirectory::Inspect(std::string_view name) {
  const WebEntry* entry = EntryOf(name);
  if (entry == nullptr) return {EntryKind::kAbsent, false};
  EntryFacts facts{EntryKind::kFile, true};
  facts.identity = Fact<FileIdentity>::Of(FileIdentity{0, static_cast<std::uint64_t>(entry->file)});
  facts.links = Fact<std::uint64_t>::Of(1);
  const std::int64_t size = VokHostSize(entry->file);
  facts.size = size >= 0 ? Fact<std::uint64_t>::Of(static_cast<std::uint64_t>(size))
                         : Fact<std::uint64_t>::Unknown(Refused("inspect", entry->name));
  return facts;
}

// The page takes every file a run makes; the free space of the operator's
// disk is not the page's to see.
DirectoryFacts WebDirectory::InspectDirectory() { return DirectoryFacts::Unbounded(); }

LockTry WebDirectory::TryLockDirectory(LockMode) { return {LockTry::kUnsupported, nullptr}; }

// Never called: a directory without locks is never waited for.
void WebDirectory::WaitBeforeRetry(std::chrono::milliseconds) {}

// The process's current directory, which the page has none of: an empty
// directory that takes nothing. Only the programs' own entry and the
// language server, which the page never runs, would open it.
Listing OsFileSystem::List() { return {}; }

Opened OsFileSystem::OpenRead(std::string_view entry) { return NotOpened(entry); }

Opened OsFileSystem::OpenReadWrite(std::string_view entry) { return NotOpened(entry); }

Opened OsFileSystem::Create(std::string_view entry, CreateMode) {
  return Opened::Refused(Presence::kAbsent, Refused("create", std::string(entry), EROFS));
}

IoStatus OsFileSystem::Remove(std::string_view entry) {
  return IoStatus::Failed({"remove", std::string(entry), ENOENT});
}

IoStatus OsFileSystem::Rename(std::string_view entry, std::string_view) {
  return IoStatus::Failed({"rename", std::string(entry), ENOENT});
}

IoStatus OsFileSystem::SyncDirectory() { return IoStatus::Ok(); }

EntryFacts OsFileSystem::Inspect(std::string_view) { return {EntryKind::kAbsent, false}; }

DirectoryFacts OsFileSystem::InspectDirectory() { return DirectoryFacts::Unbounded(); }

LockTry OsFileSystem::TryLockDirectory(LockMode) { return {LockTry::kUnsupported, nullptr}; }

void OsFileSystem::WaitBeforeRetry(std::chrono::milliseconds) {}

OsFileSystem::~OsFileSystem() = default;

std::unique_ptr<OsFileSystem> OsFileSystem::Open(const std::string& path, IoStatus* status) {
  *status = IoStatus::Failed({"enter", path, ENOENT});
  return nullptr;
}

bool OsFileSystem::Stamp(std::string_view, std::uint64_t*, std::int64_t*) { return false; }

// The page's board is the one directory there is.
IoStatus ChangeDirectory(const std::string& path) {
  return IoStatus::Failed({"enter", path, ENOENT});
}

}  // namespace common
