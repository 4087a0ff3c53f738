/*
 * Runs programs through Child and builds traced, timed and paired runs on top of it, and also
 * holds a directory's lock from within the test process. The traced runs differ from a plain
 * RunProgram mainly in the strace command that Tracer puts into the options. SystemCalls lists the
 * points of a run as pairs of name and number, in the form that RunKilledAt and RunFailingAt take.
 * Taking the lock changes the current directory of the whole process for a moment, so no other
 * thread may depend on it then.
 */
#include "tests/support/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/interrupts.h"
#include "common/os_file_system.h"

namespace testing_support {

// Poll comes first in the condition because it is what fills `error_output`. Running out of time
// is not reported: the caller has to look at ErrorOutput().
void Child::AwaitErrorOutput() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Poll() && result_.error_output.empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::pair<RunResult, RunResult> WaitBoth(Child& a, Child& b) {
  // Once one has ended, Wait reads the other to its end; Wait also ends a
  // program that runs past its timeout.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const bool a_running = a.Poll();
    const bool b_running = b.Poll();
    if (!a_running || !b_running || std::chrono::steady_clock::now() > give_up) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  RunResult first = a.Wait();
  RunResult second = b.Wait();
  return {std::move(first), std::move(second)};
}

// The lock is taken on the current directory, hence the change there and back. If the change
// fails, nothing is held and Held() stays false.
DirectoryLock::DirectoryLock(const TempDir& dir, bool exclusive) {
  const std::filesystem::path saved = std::filesystem::current_path();
  if (!common::ChangeDirectory(dir.Path()).IsOk()) return;
  fs_ = std::make_unique<common::OsFileSystem>();
  common::LockTry attempt =
      fs_->TryLockDirectory(exclusive ? common::LockMode::kExclusive : common::LockMode::kShared);
  lock_ = std::move(attempt.lock);
  held_ = attempt.result == common::LockTry::kTaken;
  std::filesystem::current_path(saved);
}

DirectoryLock::~DirectoryLock() { Release(); }

// Drops the lock before the file system it was taken through. The destructor calls this again
// after an explicit release, when both pointers are already empty.
void DirectoryLock::Release() {
  lock_.reset();
  fs_.reset();
  held_ = false;
}

namespace {

// strace and the options that every traced run takes. LeakSanitizer cannot
// work under ptrace: a sanitizer build's programs run without it there.
std::vector<std::string> Tracer(const std::string& log, const std::string& inject = "") {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The added option goes last because a later setting overrides an earlier one: "detect_leaks=1"
  // becomes "detect_leaks=1:detect_leaks=0".
  std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  options += "detect_leaks=0";
  std::vector<std::string> tracer = {"strace", "-qq", "-o", log, "-E", "ASAN_OPTIONS=" + options};
  if (!inject.empty()) tracer.insert(tracer.end(), {"-e", "inject=" + inject});
  return tracer;
}

}  // namespace

std::vector<std::pair<std::string, int>> SystemCalls(const std::string& program, const TempDir& dir,
                                                     const std::vector<std::string>& args) {
  // The log lives in a directory of its own, so that the program never meets it in `dir`.
  TempDir scratch;
  const std::string log = scratch.Join("calls");
  RunOptions options;
  options.args = args;
  options.tracer = Tracer(log);
  RunProgram(program, dir.Path(), options);
  std::map<std::string, int> seen;
  std::vector<std::pair<std::string, int>> calls;
  // The program's own calls begin with its first signal disposition.
  bool started = false;
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // "openat(AT_FDCWD, ...) = 3"; signals and the exit are "--- ..." and "+++ ...".
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 || line[0] == '-' || line[0] == '+') continue;
    const std::string name = line.substr(0, paren);
    // Counted even before `started`, since strace's `when=` counts the loader's calls too: after
    // three "openat" calls by the loader, the program's first is number 4.
    const int nth = ++seen[name];
    started |= name == "rt_sigaction";
    if (started) calls.emplace_back(name, nth);
  }
  return calls;
}

RunResult RunKilledAt(const std::string& program, const TempDir& dir, const std::string& call,
                      int nth, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  // For "write" and 3 this gives "write:signal=KILL:when=3". A run that makes fewer such calls is
  // not killed.
  options.tracer = Tracer("/dev/null", call + ":signal=KILL:when=" + std::to_string(nth));
  options.stdout_mode = StdoutMode::kDevNull;
  return RunProgram(program, dir.Path(), options);
}

RunResult RunFailingAt(const std::string& program, const TempDir& dir, const std::string& call,
                       int nth, const std::string& error, RunOptions options) {
  // Replaces any tracer in the caller's options. Only the one call fails, so a retry of it goes
  // through.
  options.tracer = Tracer("/dev/null", call + ":error=" + error + ":when=" + std::to_string(nth));
  return RunProgram(program, dir.Path(), options);
}

RunResult RunTimed(const std::string& program, const std::string& directory,
                   const RunOptions& options, std::chrono::microseconds* took) {
  const auto start = std::chrono::steady_clock::now();
  RunResult result = RunProgram(program, directory, options);
  *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                start);
  return result;
}

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options) {
  return Child(program, directory, options).Wait();
}

}  // namespace testing_support
