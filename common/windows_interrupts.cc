// Interrupts on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// window come to a console control handler, which runs in a thread of its
// own and only records them, as the POSIX handler records a signal. They are
// recorded as SIGINT, SIGBREAK and SIGTERM.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "common/interrupts.h"

namespace common {

namespace {

std::atomic<int> pending_signal{0};

// What a process ended by Ctrl-C returns on Windows.
constexpr int kControlCExit = static_cast<int>(0xC000013AL);

BOOL WINAPI Record(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
      signal = SIGBREAK;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  pending_signal.compare_exchange_strong(none, signal);
  if (signal == SIGTERM) {
    // The process ends as soon as this handler returns from a close event;
    // waiting here gives the run the time to reach its next safe point and
    // end there (Windows allows a few seconds).
    ::Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

ProcessInterrupts::ProcessInterrupts() { ::SetConsoleCtrlHandler(Record, TRUE); }

int ProcessInterrupts::Pending() const { return pending_signal.load(); }

int EndProcess(const Outcome& outcome, const InterruptFlag& interrupts) {
  if (!outcome.IsInterrupted()) return outcome.ExitCode();
  return interrupts.Pending() != 0 ? kControlCExit : 1;
}

}  // namespace common
