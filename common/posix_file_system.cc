#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/os_file_system.h"

namespace common {

namespace {

// A call that a signal cut short a hundred times running is taken as failed.
constexpr int kMostInterruptedTries = 100;

// Makes the call, and makes it again while it failed (`failed` of its result)
// because a signal cut it short (EINTR): the one retry rule of the system
// calls below.
template <typename Call, typename Failed>
auto RetryInterrupted(Call call, Failed failed) {
  for (int tries = 1;; ++tries) {
    errno = 0;
    const auto result = call();
    if (!failed(result) || errno != EINTR || tries >= kMostInterruptedTries) return result;
  }
}

bool Negative(int result) { return result < 0; }
bool NonZero(int result) { return result != 0; }

int OpenRetrying(int at, const char* path, int flags) {
  return RetryInterrupted([&] { return ::openat(at, path, flags | O_CLOEXEC, 0666); }, Negative);
}

int SyncRetrying(int fd) {
  return RetryInterrupted([fd] { return ::fsync(fd); }, NonZero);
}

// What failed, on which entry, by the errno of the call that failed.
IoStatus FailedWith(const char* operation, const std::string& name, int error = errno) {
  return IoStatus::Failed(IoFault{operation, name, error});
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string entry) : fd_(fd), entry_(std::move(entry)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoResult Read(unsigned char* buffer, std::size_t size) override {
    return Transfer(::read, "read", buffer, size);
  }

  IoResult Write(const unsigned char* buffer, std::size_t size) override {
    return Transfer(::write, "write", buffer, size);
  }

  IoResult ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
    return TransferAt(::pread, "read", position, buffer, size);
  }

  IoResult WriteAt(std::uint64_t position, const unsigned char* buffer, std::size_t size) override {
    return TransferAt(::pwrite, "write", position, buffer, size);
  }

  IoStatus Seek(std::uint64_t position) override {
    if (fd_ < 0) return FailedWith("seek", entry_, EBADF);
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return FailedWith("seek", entry_, EINVAL);
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return FailedWith("seek", entry_);
    return IoStatus::Ok();
  }

  Sized Size() override {
    struct stat info;
    if (fd_ < 0) return Sized::Failed({"size", entry_, EBADF});
    if (::fstat(fd_, &info) != 0) return Sized::Failed({"size", entry_, errno});
    if (info.st_size < 0) return Sized::Failed({"size", entry_, EOVERFLOW});
    return Sized::Of(static_cast<std::uint64_t>(info.st_size));
  }

  IoStatus Sync() override {
    if (fd_ < 0) return FailedWith("sync", entry_, EBADF);
    return SyncRetrying(fd_) == 0 ? IoStatus::Ok() : FailedWith("sync", entry_);
  }

  void StartWriteback() override {
#ifdef SYNC_FILE_RANGE_WRITE
    // SYNC_FILE_RANGE_WRITE alone starts the writing of the dirty pages and
    // waits for none of it. Waiting would report a failed write here and
    // clear it for the fsync that follows, which must report it; what this
    // call returns does not matter.
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  IoStatus Close() override {
    if (fd_ < 0) return FailedWith("close", entry_, EBADF);
    const int fd = fd_;
    fd_ = -1;
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close another file.
    return ::close(fd) == 0 || errno == EINTR ? IoStatus::Ok() : FailedWith("close", entry_);
  }

 private:
  // Moves all `size` bytes with repeated calls, retrying EINTR; stops early
  // at a failure or when a call moves nothing (the end of the file for a read,
  // a failure for a write).
  template <typename Call, typename Byte>
  IoResult Transfer(Call call, const char* operation, Byte* buffer, std::size_t size) {
    IoResult result = IoResult::Done(0);
    while (result.count < size) {
      const ssize_t n = call(fd_, buffer + result.count, size - result.count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.status = FailedWith(operation, entry_);
        break;
      }
      // Only a read may end this way; a write that moves nothing has
      // failed, with no error of the system's.
      if (n == 0) {
        if (std::is_const_v<Byte>) result.status = FailedWith(operation, entry_, 0);
        break;
      }
      result.count += static_cast<std::size_t>(n);
    }
    return result;
  }

  // Transfer at `position`, the offset moving on with the bytes moved; a
  // position past the largest offset fails before a byte moves.
  template <typename Call, typename Byte>
  IoResult TransferAt(Call call, const char* operation, std::uint64_t position, Byte* buffer,
                      std::size_t size) {
    if (position > static_cast<std::uint64_t>(INT64_MAX) ||
        size > static_cast<std::uint64_t>(INT64_MAX) - position) {
      return IoResult::Stopped({operation, entry_, EINVAL});
    }
    return Transfer(
        [&](int fd, Byte* at, std::size_t left) {
          return call(fd, at, left,
                      static_cast<off_t>(position + static_cast<std::uint64_t>(at - buffer)));
        },
        operation, buffer, size);
  }

  int fd_;
  std::string entry_;
};

// Opens a regular file; anything else is closed again before a byte moves
// (O_NONBLOCK: a FIFO without a writer, or without a reader, does not hold
// the run). A file that this call made (`made`) and cannot keep is removed.
// Answers the file, or why there is none.
Opened OpenWith(int at, const std::string& path, int flags, Presence presence, bool made = false) {
  const char* operation = made ? "create" : "open";
  const int fd = OpenRetrying(at, path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) return Opened::Refused(presence, {operation, path, errno});
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const int status = regular ? ::fcntl(fd, F_GETFL) : -1;
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // No error of the system's for an entry that is no regular file.
    const int error = regular ? errno : 0;
    ::close(fd);
    if (made) ::unlinkat(at, path.c_str(), 0);
    return Opened::Refused(presence, {operation, path, error});
  }
  return Opened::Of(std::make_unique<PosixFile>(fd, path), presence);
}

// The directory, for its listing, its lock and its sync.
int OpenDirectory(int at) { return OpenRetrying(at, ".", O_RDONLY | O_DIRECTORY); }

// statvfs(2) of an entry of the directory at `at`.
bool StatVfsAt(int at, const char* path, struct statvfs* disk) {
  if (at == AT_FDCWD) return ::statvfs(path, disk) == 0;
  const int fd = OpenRetrying(at, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  const bool done = ::fstatvfs(fd, disk) == 0;
  ::close(fd);
  return done;
}

// The descriptor that calls name a directory's entries through: AT_FDCWD
// for the current directory.
int At(std::intptr_t handle) { return handle >= 0 ? static_cast<int>(handle) : AT_FDCWD; }

}  // namespace

OsFileSystem::OsFileSystem(std::intptr_t handle) : handle_(handle) {}

OsFileSystem::~OsFileSystem() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::unique_ptr<OsFileSystem> OsFileSystem::Open(const std::string& path, IoStatus* status) {
  const int fd = OpenRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    *status = FailedWith("enter", path);
    return nullptr;
  }
  *status = IoStatus::Ok();
  return std::unique_ptr<OsFileSystem>(new OsFileSystem(fd));
}

Listing OsFileSystem::List() {
  // A descriptor of its own, which the listing closes.
  const int fd = OpenDirectory(At(handle_));
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return {{}, FailedWith("list", ".", error)};
  }
  Listing listing;
  for (;;) {
    // A directory read that a signal cut short is tried again, from where it was.
    const dirent* entry = RetryInterrupted([dir] { return ::readdir(dir); },
                                           [](const dirent* e) { return e == nullptr; });
    if (entry == nullptr) {
      // The end of the listing, or a failure part-way, after which any name
      // may still be there.
      if (errno != 0) listing = {{}, FailedWith("list", ".")};
      break;
    }
    const std::string_view entry_name(entry->d_name);
    if (entry_name != "." && entry_name != "..") listing.entries.emplace_back(entry_name);
  }
  ::closedir(dir);
  return listing;
}

Opened OsFileSystem::OpenRead(std::string_view entry) {
  return OpenWith(At(handle_), std::string(entry), O_RDONLY, Presence::kFound);
}

Opened OsFileSystem::OpenReadWrite(std::string_view entry) {
  return OpenWith(At(handle_), std::string(entry), O_RDWR, Presence::kFound);
}

Opened OsFileSystem::Create(std::string_view entry, CreateMode mode) {
  if (mode == CreateMode::kNew) {
    return OpenWith(At(handle_), std::string(entry), O_RDWR | O_CREAT | O_EXCL, Presence::kAbsent,
                    true);
  }
  // The entry as it stands: its case, and a link's target, are kept.
  return OpenWith(At(handle_), std::string(entry), O_WRONLY | O_CREAT | O_TRUNC, Presence::kFound);
}

IoStatus OsFileSystem::Remove(std::string_view name) {
  const std::string entry(name);
  return ::unlinkat(At(handle_), entry.c_str(), 0) == 0 ? IoStatus::Ok()
                                                        : FailedWith("remove", entry);
}

namespace {

// A renaming that fails when `to` exists; errno ENOTSUP, EINVAL or ENOSYS
// when the file system cannot rename so.
int RenameNoReplace(int at, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(at, from, at, to, RENAME_NOREPLACE);
#else
  (void)at;
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

bool CannotDoThat(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

}  // namespace

IoStatus OsFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string entry(from);
  const std::string target(to);
  if (RenameNoReplace(At(handle_), entry.c_str(), target.c_str()) == 0) return IoStatus::Ok();
  if (!CannotDoThat(errno)) return FailedWith("rename", entry);
  // No atomic renaming without replacing here: a second name, then the old
  // one removed. link(2) fails, as renaming must, when the name is taken.
  if (::linkat(At(handle_), entry.c_str(), At(handle_), target.c_str(), 0) == 0) {
    return ::unlinkat(At(handle_), entry.c_str(), 0) == 0 ? IoStatus::Ok()
                                                          : FailedWith("remove", entry);
  }
  if (!CannotDoThat(errno)) return FailedWith("rename", entry);
  // No links either (FAT, some network shares): the look-up before, made
  // under the directory's lock, found no file of the new name.
  return ::renameat(At(handle_), entry.c_str(), At(handle_), target.c_str()) == 0
             ? IoStatus::Ok()
             : FailedWith("rename", entry);
}

IoStatus OsFileSystem::SyncDirectory() {
  const int fd = OpenDirectory(At(handle_));
  if (fd < 0) return FailedWith("sync", ".");
  // Some file systems keep no directory to sync (EINVAL): their changes are
  // as durable as they get.
  const bool synced = SyncRetrying(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  return synced ? IoStatus::Ok() : FailedWith("sync", ".", error);
}

namespace {

constexpr unsigned kImmutable = 1;
constexpr unsigned kAppendOnly = 2;

// Whether the file that `path` names is immutable or append-only (Linux's
// inode flags); none where they cannot be read.
unsigned LockingAttributes(int at, const std::string& path) {
#if defined(FS_IOC_GETFLAGS)
  const int fd = ::openat(at, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  int flags = 0;
  const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!read) return 0;
  return ((flags & FS_IMMUTABLE_FL) != 0 ? kImmutable : 0) |
         ((flags & FS_APPEND_FL) != 0 ? kAppendOnly : 0);
#else
  (void)at;
  (void)path;
  return 0;
#endif
}

}  // namespace

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The target of the symbolic link `path` as it is written; none when it
// cannot be read.
std::optional<std::string> LinkTarget(int at, const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(at, path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The entry of this directory that a link's target names, whether or not it
// is there: its last part, where the directory before it (its parts'
// links followed) is this one. Empty for a target elsewhere.
std::string EntryOfTarget(int at, const std::string& target, const struct stat& here) {
  const std::size_t slash = target.find_last_of('/');
  std::string entry = slash == std::string::npos ? target : target.substr(slash + 1);
  if (entry.empty() || entry == "." || entry == "..") return "";
  if (slash == std::string::npos) return entry;
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  struct stat info;
  if (::fstatat(at, folder.c_str(), &info, 0) != 0 || IdentityOf(info) != IdentityOf(here)) {
    return "";
  }
  return entry;
}

}  // namespace

EntryFacts OsFileSystem::Inspect(std::string_view name) {
  const std::string path(name);
  struct stat info;
  EntryFacts facts{EntryKind::kOther, false};
  // A link is followed, as an open follows it; one to nothing is no file.
  if (::fstatat(At(handle_), path.c_str(), &info, 0) == 0) {
    facts.kind = S_ISREG(info.st_mode)   ? EntryKind::kFile
                 : S_ISDIR(info.st_mode) ? EntryKind::kDirectory
                                         : EntryKind::kOther;
    facts.identity = Fact<FileIdentity>::Of(IdentityOf(info));
    facts.links = Fact<std::uint64_t>::Of(static_cast<std::uint64_t>(info.st_nlink));
    facts.size =
        Fact<std::uint64_t>::Of(info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size));
  } else {
    const IoFault why{"inspect", path, errno};
    facts.identity = Fact<FileIdentity>::Unknown(why);
    facts.links = Fact<std::uint64_t>::Unknown(why);
    facts.size = Fact<std::uint64_t>::Unknown(why);
  }
  // The effective ids, as an open by this process is judged.
  facts.writable = ::faccessat(At(handle_), path.c_str(), W_OK, AT_EACCESS) == 0;
  const unsigned attributes = LockingAttributes(At(handle_), path);
  if ((attributes & kAppendOnly) != 0) facts.writable = false;
  // Removing is the directory's business, and in a sticky one the owner's;
  // an immutable or append-only entry stays whoever asks.
  // (A link is removed as itself: its target's attributes do not count.)
  struct stat directory;
  struct stat entry;
  const bool own = ::fstatat(At(handle_), path.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
  if (!own && errno == ENOENT) return {EntryKind::kAbsent, false};
  const bool here = ::fstatat(At(handle_), ".", &directory, 0) == 0;
  const uid_t user = ::geteuid();
  if (::faccessat(At(handle_), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    facts.removal = Removal::kDirectory;
  } else if (own && here && (directory.st_mode & S_ISVTX) != 0 && user != 0 &&
             directory.st_uid != user && entry.st_uid != user) {
    facts.removal = Removal::kSticky;
  } else if (attributes != 0 && own && !S_ISLNK(entry.st_mode)) {
    facts.removal = Removal::kAttributes;
  }
  if (own && S_ISLNK(entry.st_mode)) {
    facts.symbolic_link = true;
    const std::optional<std::string> target = LinkTarget(At(handle_), path);
    if (target && here) facts.linked_entry = EntryOfTarget(At(handle_), *target, directory);
  }
  // A link to a file on another disk: that disk takes what is written.
  struct statvfs disk;
  if (facts.kind == EntryKind::kFile && here && info.st_dev != directory.st_dev &&
      StatVfsAt(At(handle_), path.c_str(), &disk) && disk.f_frsize > 0) {
    facts.other_disk = OtherDisk{static_cast<std::uint64_t>(info.st_dev),
                                 std::uint64_t{disk.f_bavail} * disk.f_frsize, disk.f_frsize};
  }
  return facts;
}

bool OsFileSystem::Stamp(std::string_view name, std::uint64_t* size, std::int64_t* modified) {
  const std::string path(name);
  struct stat info;
  if (::fstatat(At(handle_), path.c_str(), &info, 0) != 0 || info.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  *modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

DirectoryFacts OsFileSystem::InspectDirectory() {
  DirectoryFacts facts;
  facts.may_create = ::faccessat(At(handle_), ".", W_OK | X_OK, AT_EACCESS) == 0;
  struct stat directory;
  facts.sticky =
      ::fstatat(At(handle_), ".", &directory, 0) == 0 && (directory.st_mode & S_ISVTX) != 0;
  struct statvfs disk;
  if (!StatVfsAt(At(handle_), ".", &disk)) {
    facts.unknown = IoFault{"inspect", ".", errno};
  } else if (disk.f_frsize > 0) {
    facts.free_bytes = std::uint64_t{disk.f_bavail} * disk.f_frsize;
    facts.block_size = disk.f_frsize;
    // A file system that makes inodes as it needs them counts none.
    if (disk.f_files > 0) facts.free_entries = std::uint64_t{disk.f_favail};
  }
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    facts.file_size_limit = static_cast<std::uint64_t>(limit.rlim_cur);
  }
  return facts;
}

IoStatus ChangeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? IoStatus::Ok() : FailedWith("enter", path);
}

namespace {

// The directory's flock, held by a descriptor of the directory.
class PosixLock final : public HeldLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

LockTry OsFileSystem::TryLockDirectory(LockMode mode) {
  const int fd = OpenDirectory(At(handle_));
  // A directory that cannot be opened for reading cannot be locked either;
  // the run goes on as it would where there are no locks.
  if (fd < 0) return {LockTry::kUnsupported, nullptr, FailedWith("lock", ".")};
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const int done = RetryInterrupted([fd, operation] { return ::flock(fd, operation); }, NonZero);
  if (done == 0) return {LockTry::kTaken, std::make_unique<PosixLock>(fd)};
  // ENOLCK, EINVAL, ENOTSUP and the like: no locks on this file system.
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return {LockTry::kBusy, nullptr};
  return {LockTry::kUnsupported, nullptr, FailedWith("lock", ".", error)};
}

void OsFileSystem::WaitBeforeRetry(std::chrono::milliseconds pause) {
  const timespec span{static_cast<time_t>(pause.count() / 1000),
                      static_cast<long>(pause.count() % 1000) * 1000000L};
  // A signal that cuts the sleep short is looked at by the waiting run.
  ::nanosleep(&span, nullptr);
}

}  // namespace common
