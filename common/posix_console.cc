// Standard streams on POSIX: write(2) on descriptors 1 and 2, no stdio
// buffer and no translation.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/console.h"

namespace common {

namespace {

// False when not every byte was written.
bool WriteAll(int fd, const char* data, std::size_t size, const InterruptFlag& interrupts) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR && interrupts.Pending() == 0) continue;
      return false;
    }
    if (written == 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
    // Cut short by a signal: a reader that has stopped reading would hold
    // the run here for ever.
    if (size > 0 && interrupts.Pending() != 0) return false;
  }
  return true;
}

}  // namespace

void StdoutConsole::Write(const char* data, std::size_t size) {
  if (!WriteAll(STDOUT_FILENO, data, size, interrupts_)) failed_ = true;
}

bool StdoutConsole::Finish() {
  const bool closed = ::close(STDOUT_FILENO) == 0 || errno == EINTR;
  return closed && !failed_;
}

void StderrConsole::Write(const char* data, std::size_t size) {
  WriteAll(STDERR_FILENO, data, size, interrupts_);
}

bool StderrConsole::IsTerminal() const { return ::isatty(STDERR_FILENO) == 1; }

InputRead ReadStandardInput(unsigned char* buffer, std::size_t size,
                            const InterruptFlag& interrupts) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, size);
    if (got >= 0) return {true, static_cast<std::size_t>(got)};
    if (errno != EINTR || interrupts.Pending() != 0) return {};
  }
}

bool StandardInputWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP)) != 0;
}

bool PrepareStandardStreams() {
  // Ignoring SIGPIPE cannot fail; were it to, a closed pipe would end the
  // program as it does any other.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  bool stdout_open = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_open = false;
    // open() returns the lowest free descriptor, which is this one.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  return stdout_open;
}

}  // namespace common
