// Standard streams on POSIX: write(2) on descriptors 1 and 2, no stdio
// buffer and no translation.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/console.h"

namespace common {

namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (written == 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void StdoutConsole::Write(const char* data, std::size_t size) {
  WriteAll(STDOUT_FILENO, data, size);
}

void StderrConsole::Write(const char* data, std::size_t size) {
  WriteAll(STDERR_FILENO, data, size);
}

bool StderrConsole::IsTerminal() const { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, which is this one.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace common
