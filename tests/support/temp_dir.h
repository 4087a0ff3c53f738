// A fresh directory for a test, and helpers for comparing bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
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
  // Every entry by name, as what it is: "link to TARGET", "directory", or
  // "file " and its bytes.
  std::map<std::string, std::string> Entries() const;

 private:
  std::string path_;
};

// The first difference of two byte strings, as a message for a failed test.
std::string DescribeDifference(const std::vector<unsigned char>& expected,
                               const std::vector<unsigned char>& actual);

// Small file operations for setting up a test, through std::filesystem so
// that they hold on every platform.
void MakeDirectory(const std::string& path);
void ResizeFile(const std::string& path, std::uint64_t size);
// Takes the write permission away: a file becomes read-only.
void MakeReadOnly(const std::string& path);
// True when the file cannot be opened for writing by this process: a
// read-only file is not, for root, nor under Wine run as root.
bool WritesFail(const std::string& path);
// A file's modification time in the file system's own ticks.
std::int64_t ModificationTime(const std::string& path);
// Sets it ten days back, to a whole second, which every file system keeps
// exactly: a later write would show.
void AgeFile(const std::string& path);

std::vector<unsigned char> Bytes(const std::string& text);
std::vector<unsigned char> Filled(std::size_t size, unsigned char fill);

}  // namespace testing_support
