#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
  // A file that this user may not write is not replaced either.
  if (::access(target.c_str(), W_OK) != 0) return Reason(errno);
  const std::string directory = DirectoryOf(target);
  const std::string beside = directory + std::string(temporary);
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Reason(errno);
  const auto failed = [&beside, fd](int error) {
    ::close(fd);
    ::unlink(beside.c_str());
    return Reason(error);
  };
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
    ::unlink(beside.c_str());
    return Reason(error);
  }
  if (::rename(beside.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(beside.c_str());
    return Reason(error);
  }
  // The renaming made durable; a file system that keeps no directory to
  // sync (EINVAL) has made it as durable as it gets.
  const std::string here = directory.empty() ? "." : directory;
  const int dir = ::open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Reason(errno);
  const bool durable = ::fsync(dir) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(dir);
  return durable ? "" : Reason(error);
}

}  // namespace common
