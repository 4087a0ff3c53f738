#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/file_system.h"
#include "common/whole_file.h"

namespace common {

namespace {

// Links followed before the path counts as a loop, as the system counts.
constexpr int kMostLinks = 40;

std::string Reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the disk";
    case EROFS:
      return "read-only file system";
    case EFBIG:
      return "file too large";
    case ELOOP:
      return "too many levels of symbolic links";
    case ENOENT:
      return "no such file";
    case EISDIR:
      return "a directory is in the way";
    case EIO:
      return "input/output error";
    default:
      return "error " + std::to_string(error);
  }
}

// The directory part of a path, with its slash; "" for a name alone.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A descriptor, closed when this goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The entry of the directory `dir` that is `name` but for case; "" when
// there is none, or the directory cannot be listed (then the making of the
// name itself, which fails where it is taken, is the only test).
std::string EntryLike(int dir, std::string_view name) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    return "";
  }
  std::string found;
  while (const dirent* entry = ::readdir(listing)) {
    if (SameNameIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// Removes the entry `name` of `dir` where it is still the file `made`:
// never a file that this run did not make.
void RemoveMade(int dir, const std::string& name, const struct stat& made) {
  struct stat now;
  if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
      now.st_ino == made.st_ino) {
    ::unlinkat(dir, name.c_str(), 0);
  }
}

}  // namespace

std::string WriteWholeFile(std::string_view to, std::string_view temporary,
                           const std::string& bytes) {
  std::string target(to);
  struct stat info;
  for (int links = 0;; ++links) {
    if (::lstat(target.c_str(), &info) != 0) return Reason(errno);
    if (!S_ISLNK(info.st_mode)) break;
    if (links >= kMostLinks) return Reason(ELOOP);
    char to[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), to, sizeof to);
    if (length < 0) return Reason(errno);
    if (static_cast<std::size_t>(length) >= sizeof to) return Reason(ENAMETOOLONG);
    const std::string link(to, static_cast<std::size_t>(length));
    if (link.starts_with('/')) {
      target = link;
    } else {
      target = DirectoryOf(target);
      target += link;
    }
  }
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // A file that this user may not write is not replaced either.
  if (::access(target.c_str(), W_OK) != 0) return Reason(errno);
  const std::string directory = DirectoryOf(target);
  const std::string name = target.substr(directory.size());
  const std::string beside(temporary);
  const Descriptor dir(
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return Reason(errno);
  // The new file is made only where no entry of its name is, in any case;
  // an entry there (a link to another file among them) is never written
  // through, nor removed.
  if (const std::string twin = EntryLike(dir.Get(), beside); !twin.empty()) {
    return InTheWay(directory + twin);
  }
  const int fd = ::openat(dir.Get(), beside.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? InTheWay(directory + beside) : Reason(errno);
  struct stat made;
  if (::fstat(fd, &made) != 0) {
    const int error = errno;
    ::close(fd);
    return Reason(error);
  }
  const auto failed = [&dir, &beside, &made, fd](int error) {
    ::close(fd);
    RemoveMade(dir.Get(), beside, made);
    return Reason(error);
  };
  // The new file keeps the old one's owner and group (root fixing the
  // operator's file leaves it the operator's); where this user cannot give
  // it them, the old file stays.
  if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
      ::fchown(fd, info.st_uid, info.st_gid) != 0) {
    const int error = errno;
    ::close(fd);
    RemoveMade(dir.Get(), beside, made);
    return error == EPERM ? std::string(kOwnerNotKept) : Reason(error);
  }
  if (::fchmod(fd, info.st_mode & 07777) != 0) return failed(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  int synced = ::fsync(fd);
  while (synced != 0 && errno == EINTR) synced = ::fsync(fd);
  if (synced != 0) return failed(errno);
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    RemoveMade(dir.Get(), beside, made);
    return Reason(error);
  }
  if (::renameat(dir.Get(), beside.c_str(), dir.Get(), name.c_str()) != 0) {
    const int error = errno;
    RemoveMade(dir.Get(), beside, made);
    return Reason(error);
  }
  // The renaming made durable; a file system that keeps no directory to
  // sync (EINVAL) has made it as durable as it gets.
  return ::fsync(dir.Get()) == 0 || errno == EINVAL ? "" : Reason(errno);
}

}  // namespace common
