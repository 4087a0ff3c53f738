// Runs a built program in a directory, as the operator would, and collects
// its standard output and exit code. Faults are made real in the child: a
// file-size limit, another user, a standard output that fails.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class StdoutMode {
  kCapture,     // a pipe read to its end
  kDevFull,     // every write fails with ENOSPC
  kClosed,      // descriptor 1 is closed
  kBrokenPipe,  // a pipe whose reader has gone
};

struct RunOptions {
  StdoutMode stdout_mode = StdoutMode::kCapture;
  std::optional<unsigned long> file_size_limit;  // bytes; SIGXFSZ is ignored
  std::optional<uid_t> user;                     // run as this user and group
  int timeout_seconds = 60;
};

struct RunResult {
  std::string output;
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;
};

RunResult RunProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options = {});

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
