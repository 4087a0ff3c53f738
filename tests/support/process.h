// Runs a built program in a directory, as the operator would, and collects
// its standard output and exit code. Faults are made real in the child: a
// file-size limit, another user, a standard output that fails.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

enum class StdoutMode {
  kCapture,     // a pipe read to its end
  kDevFull,     // every write fails with ENOSPC
  kClosed,      // descriptor 1 is closed
  kBrokenPipe,  // a pipe whose reader has gone
  kDevNull,     // written away unread
};

enum class StderrMode {
  kCapture,   // a pipe read to its end
  kTerminal,  // a pseudo-terminal, read to its end
};

struct RunOptions {
  std::vector<std::string> args;  // after the program's name
  StdoutMode stdout_mode = StdoutMode::kCapture;
  StderrMode stderr_mode = StderrMode::kCapture;
  std::optional<unsigned long> file_size_limit;  // bytes; SIGXFSZ is ignored
  std::optional<uid_t> user;                     // run as this user and group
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
  const std::string& error_output() const { return result_.error_output; }
  // Waits for the end (killing it after the timeout) and collects the rest.
  RunResult Wait();

 private:
  void Drain();

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  int status_ = 0;
  long deadline_ = 0;
  RunResult result_;
};

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options = {});

// Waits for both programs, reading the output of each as it comes, so that
// neither is held up by a full pipe while the other waits for it.
std::pair<RunResult, RunResult> WaitBoth(Child& a, Child& b);

// The user that tests run as to meet permission faults, when the tests run
// as root and may switch users; none otherwise (an ordinary user meets the
// faults anyway; a root that cannot switch skips those tests).
std::optional<uid_t> UnprivilegedUser();
bool RunningAsRoot();

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
  void Write(const std::string& name, const std::string& text) const;
  std::vector<unsigned char> Read(const std::string& name) const;
  static std::vector<unsigned char> ReadPath(const std::string& path);
  // True when the two directories hold the same names, and every regular
  // file the same bytes; compared a piece at a time, for large files.
  static bool SameContents(const TempDir& a, const TempDir& b, std::string* difference);
  // Every regular file of the directory, by name.
  std::map<std::string, std::vector<unsigned char>> Files() const;
  // Every entry of the directory (files, directories, links), sorted.
  std::vector<std::string> Names() const;
  // Hands the directory and everything in it to the user.
  void GiveTo(uid_t user) const;

 private:
  std::string path_;
};

// The first difference of two byte strings, as a message for a failed test.
std::string DescribeDifference(const std::vector<unsigned char>& expected,
                               const std::vector<unsigned char>& actual);

std::vector<unsigned char> Bytes(const std::string& text);
std::vector<unsigned char> Filled(std::size_t size, unsigned char fill);

}  // namespace testing_support
