// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP go to a handler that only
// records the signal. A caught signal never cuts a write to a file short
// (only a fatal one does), and every call that it interrupts is retried.
#include <signal.h>
#include <unistd.h>

#include "common/interrupts.h"

namespace common {

namespace {

volatile sig_atomic_t pending_signal = 0;

void Record(int signal) {
  if (pending_signal == 0) pending_signal = signal;
}

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

ProcessInterrupts::ProcessInterrupts() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the programs retry every call that a signal interrupts
  // (reads, writes, opens) themselves, and look at the flag in between.
  action.sa_flags = 0;
  for (const int signal : kCaught) {
    struct sigaction old {};
    // A signal that the caller set to be ignored (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  // A file-size limit is a write cut short, which the programs report and
  // recover from ("Disk full!", a rolled-back batch), not a kill.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

int ProcessInterrupts::Pending() const { return pending_signal; }

int EndProcess(const Outcome& outcome, const InterruptFlag& interrupts) {
  if (!outcome.IsInterrupted()) return outcome.ExitCode();
  const int signal = interrupts.Pending();
  if (signal == 0) return 1;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // A signal that could not be raised, or did not end the process, leaves
  // the shell's code for it.
  static_cast<void>(::raise(signal));
  ::_exit(128 + signal);
}

}  // namespace common
