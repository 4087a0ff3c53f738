// Standard streams on Windows: WriteFile on the standard handles, so that the
// bytes go out as they are (no C runtime text mode: a CR LF stays CR LF).
#include <windows.h>

#include "common/console.h"

namespace common {

namespace {

void WriteAll(DWORD which, const char* data, std::size_t size) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

}  // namespace

void StdoutConsole::Write(const char* data, std::size_t size) {
  WriteAll(STD_OUTPUT_HANDLE, data, size);
}

void StderrConsole::Write(const char* data, std::size_t size) {
  WriteAll(STD_ERROR_HANDLE, data, size);
}

bool StderrConsole::IsTerminal() const {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// Windows has no SIGPIPE, and a missing standard handle is simply not
// written to; no file the program opens can take its place.
void PrepareStandardStreams() {}

}  // namespace common
