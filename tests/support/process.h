// Runs a built program in a directory, as the operator would, and collects
// its standard output and exit code. Faults are made real in the child: a
// file-size limit, another user, a standard output that fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/directory.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A user of the system, by number.
using UserId = unsigned int;

enum class StdoutMode {
  kCapture,     // a pipe read to its end
  kDevFull,     // every write fails with ENOSPC
  kClosed,      // descriptor 1 is closed
  kBrokenPipe,  // a pipe whose reader has gone
  kDevNull,     // written away unread
  kUnread,      // a pipe that nobody reads: a write blocks once it is full
};

enum class StderrMode {
  kCapture,   // a pipe read to its end
  kTerminal,  // a pseudo-terminal, read to its end
};

struct RunOptions {
  std::vector<std::string> args;  // after the program's name
  StdoutMode stdout_mode = StdoutMode::kCapture;
  StderrMode stderr_mode = StderrMode::kCapture;
  std::optional<unsigned long> file_size_limit;  // bytes; SIGXFSZ at its default
  std::optional<UserId> user;                    // run as this user and group
  // A command that the program runs under (strace and its options), found on
  // the PATH; where there is one, no emulator comes between.
  std::vector<std::string> tracer;
  // Signals that the program starts with set to be ignored, as `nohup` does.
  std::vector<int> ignored_signals;
  int timeout_seconds = 60;
};

struct RunResult {
  std::string output;
  std::string error_output;
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if one did
};

// A program started in a directory, as the operator would start it.
class Child {
 public:
  Child(const std::string& program, const std::string& directory, const RunOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Sends the signal to the program.
  void Signal(int signal);
  // Reads what the program has written so far; false once it has ended.
  bool Poll();
  // Returns once the program has written to standard error or has ended,
  // or after ten seconds.
  void AwaitErrorOutput();
  // What it has written so far to standard error.
  const std::string& ErrorOutput() const { return result_.error_output; }
  // What it has written so far to standard output, as Poll read it.
  const std::string& Output() const { return result_.output; }
  // Waits for the end (killing it after the timeout) and collects the rest.
  RunResult Wait();

 private:
  // The running program, as the platform keeps it.
  struct Process;
  // Reads what the program has written so far without waiting.
  void Drain();

  std::unique_ptr<Process> process_;
  std::chrono::steady_clock::time_point deadline_;
  RunResult result_;
  // The run counts its coverage under a file-size limit that its figures
  // outgrow: the profiling runtime's complaints are no output of the program.
  bool coverage_cut_ = false;
};

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options = {});
// The same, and how long the run took: cuts are spread over such a run.
RunResult RunTimed(const std::string& program, const std::string& directory,
                   const RunOptions& options, std::chrono::microseconds* took);

// Waits for both programs, reading the output of each as it comes, so that
// neither is held up by a full pipe while the other waits for it.
std::pair<RunResult, RunResult> WaitBoth(Child& a, Child& b);

// The user that tests run as to meet permission faults, when the tests run
// as root and may switch users; none otherwise (an ordinary user meets the
// faults anyway; a root that cannot switch skips those tests).
std::optional<UserId> UnprivilegedUser();
bool RunningAsRoot();

// Hands the directory and everything in it to the user.
void GiveTo(const TempDir& dir, UserId user);
// Hands the directory itself back to root: in a sticky directory, its owner
// may remove every entry.
void GiveDirectoryToRoot(const TempDir& dir);

// What this platform cannot make real for a test, or empty when it can: a
// test of such a fault is skipped with the reason. Windows has no file-size
// limit, /dev/full, pseudo-terminal or other user to run as.
std::string Unsupported(const RunOptions& options);
// The same for a fault that only POSIX has (signals sent to a program, a
// directory without write permission, names that differ only in case, a
// link to /proc/self/mem); `what` names it in the reason.
std::string PosixOnly(const char* what);

// Skips the test, with the reason, where the platform cannot make its fault
// real.
#define SKIP_WHERE_UNSUPPORTED(reason)     \
  do {                                     \
    const std::string why = (reason);      \
    if (!why.empty()) GTEST_SKIP() << why; \
  } while (false)

// Why the programs cannot be run under strace here (Windows, a cross build
// under an emulator, no strace installed), or empty when they can.
std::string NoSystemCallTracer();

// The system calls that a run of the program in the directory makes from its
// own start on (the loader's before it left out), each as its name and its
// count among the calls of that name: the points at which a kill can come.
// Runs it once under strace; the directory is changed as by that run.
std::vector<std::pair<std::string, int>> SystemCalls(const std::string& program, const TempDir& dir,
                                                     const std::vector<std::string>& args = {});

// Runs the program under strace, killed by SIGKILL when it makes its `nth`
// call of `call` (counted from 1).
RunResult RunKilledAt(const std::string& program, const TempDir& dir, const std::string& call,
                      int nth, const std::vector<std::string>& args = {});

// Runs the program under strace with its `nth` call of `call` failing with
// `error` ("EIO", "EINTR", ...) instead of being made.
RunResult RunFailingAt(const std::string& program, const TempDir& dir, const std::string& call,
                       int nth, const std::string& error, RunOptions options = {});

// The signal that kills a program without a chance to act on it: SIGKILL on
// POSIX; 0 on Windows, whose tests of it are skipped.
int KillSignal();
// The signal of a closed terminal: SIGHUP on POSIX; 0 on Windows.
int HangupSignal();

// The signals that end a run on POSIX: SIGINT, SIGTERM, SIGHUP.
std::vector<int> InterruptSignals();

// Makes `link` a symbolic link to `target`; false where that cannot be done.
bool MakeSymlink(const std::string& target, const std::string& link);
// Makes a FIFO at `path`; false where that cannot be done.
bool MakeFifo(const std::string& path);
// Makes the file immutable (chattr +i); false where that cannot be done (no
// root, a file system without the attribute, another platform).
bool MakeImmutable(const std::string& path);
// Clears the immutable and append-only attributes of every entry of the
// directory, so that it can be removed.
void ClearAttributes(const std::string& directory);

// A small disk of its own under the directory, for a test of free space: a
// tmpfs of `bytes` mounted over it while this lives (POSIX, as root, where
// mounting is allowed). Mounted() is false where it cannot be had.
class SmallDisk {
 public:
  // Of `bytes`, and of `entries` inodes when not 0.
  SmallDisk(const TempDir& dir, std::uint64_t bytes, std::uint64_t entries = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Holds the lock that the tools take on a board directory, through the
// platform's own file system as another run would, until it is released or
// destroyed.
class DirectoryLock {
 public:
  DirectoryLock(const TempDir& dir, bool exclusive);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool Held() const { return held_; }
  void Release();

 private:
  std::unique_ptr<common::Directory> fs_;
  common::LockHandle lock_;
  bool held_ = false;
};

}  // namespace testing_support
