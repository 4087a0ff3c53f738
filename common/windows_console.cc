// Standard streams on Windows: WriteFile on the standard handles, so that the
// bytes go out as they are (no C runtime text mode: a CR LF stays CR LF).
#include <windows.h>

#include "common/console.h"

namespace common {

namespace {

// False when not every byte was written. An interrupt comes in a thread of
// its own, and a write that it finds blocked goes on: a console control
// event does not cut a WriteFile short.
bool WriteAll(DWORD which, const char* data, std::size_t size) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

void StdoutConsole::Write(const char* data, std::size_t size) {
  if (!WriteAll(STD_OUTPUT_HANDLE, data, size)) failed_ = true;
}

bool StdoutConsole::Finish() {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  // A disk file behind the handle holds its bytes; a console or pipe has
  // nothing to flush.
  ::FlushFileBuffers(handle);
  return !failed_ && ::CloseHandle(handle) != 0;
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
// A console's Ctrl+C ends the process's wait on its own.
InputRead ReadStandardInput(unsigned char* buffer, std::size_t size, const InterruptFlag&) {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, chunk, &got, nullptr)) return {true, got};
  // A pipe whose writer has gone has ended.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return {true, 0};
  return {};
}

// Only a pipe tells what it holds; a console or a file is taken as waiting
// for nothing.
bool StandardInputWaiting() {
  DWORD available = 0;
  return ::PeekNamedPipe(::GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available,
                         nullptr) != 0 &&
         available > 0;
}

bool PrepareStandardStreams() {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace common
