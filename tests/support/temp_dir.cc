/*
 * Gives a test a directory of its own under TMPDIR or the system's temporary directory, and lets
 * it write, list and compare what lies there. The constructor settles one path that the other
 * members build on, and the destructor takes the tree away. Entries that are no regular file are
 * treated by purpose: Files passes over them, Names lists them, and Entries says what they are.
 * The free functions work on full paths and have no part in that state.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace testing_support {

namespace fs = std::filesystem;

// Draws 48 bits for the name, 12 hex digits, and tries again when create_directory returns false,
// which it does for a name already taken as well as for an error. After 100 failures the process
// aborts, so a constructor that returns has made its directory.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  const fs::path parent =
      base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 100; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "vok-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::error_code error;
    if (fs::create_directory(parent / name, error)) {
      path_ = (parent / name).generic_string();
      return;
    }
  }
  std::abort();
}

// A test may have taken the owner's rights from the directory, and its entries cannot be removed
// without them, so they come back first. The error codes keep a failed clean-up from throwing out
// of a destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  std::ofstream out(Join(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  Write(name, Bytes(text));
}

std::vector<unsigned char> TempDir::Read(const std::string& name) const {
  return ReadPath(Join(name));
}

// Gives no bytes for what is no regular file, tested before the open since opening a FIFO could
// wait for a writer. The final resize keeps just what was read, so a file that cannot be opened
// also comes back empty.
std::vector<unsigned char> TempDir::ReadPath(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return bytes;
  const std::uintmax_t size = fs::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (!error) bytes.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

bool TempDir::SameContents(const TempDir& a, const TempDir& b, std::string* difference) {
  if (a.Names() != b.Names()) {
    *difference = "the names differ";
    return false;
  }
  // Static, since 2 MiB is much for a stack; all calls share the buffers, so two threads must not
  // compare at once.
  static char xa[1 << 20], xb[1 << 20];
  for (const std::string& name : a.Names()) {
    std::ifstream fa(a.Join(name), std::ios::binary);
    std::ifstream fb(b.Join(name), std::ios::binary);
    bool same = fa.is_open() && fb.is_open();
    std::uint64_t at = 0;
    while (same) {
      fa.read(xa, sizeof xa);
      fb.read(xb, sizeof xb);
      const std::streamsize na = fa.gcount();
      same = na == fb.gcount() && std::equal(xa, xa + na, xb);
      if (na == 0) break;
      at += static_cast<std::uint64_t>(na);
    }
    if (!same) {
      *difference = name + " differs in the MiB from " + std::to_string(at);
      return false;
    }
  }
  return true;
}

std::map<std::string, std::vector<unsigned char>> TempDir::Files() const {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& entry : fs::directory_iterator(path_)) {
    // is_regular_file follows a link to its target, so links need their own test.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      const std::string name = entry.path().filename().string();
      files[name] = Read(name);
    }
  }
  return files;
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> TempDir::Entries() const {
  std::map<std::string, std::string> entries;
  for (const std::string& name : Names()) {
    const fs::path path = Join(name);
    // Asked before is_directory, which follows links and would call a link to a directory a
    // directory.
    if (fs::is_symlink(fs::symlink_status(path))) {
      entries[name] = "link to " + fs::read_symlink(path).string();
    } else if (fs::is_directory(path)) {
      entries[name] = "directory";
    } else {
      const std::vector<unsigned char> bytes = Read(name);
      entries[name] = "file " + std::string(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

// The index i stops at the first unequal byte or at the shorter length: 1 2 3 against 1 2 gives i
// = 2, one row with 03 and one empty.
std::string DescribeDifference(const std::vector<unsigned char>& expected,
                               const std::vector<unsigned char>& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "equal";
  char line[160];
  std::snprintf(line, sizeof line,
                "sizes %zu expected, %zu actual; first difference at %zu:", expected.size(),
                actual.size(), i);
  std::string text = line;
  for (const auto* bytes : {&expected, &actual}) {
    text += bytes == &expected ? "\n  expected" : "\n  actual  ";
    for (std::size_t j = i; j < bytes->size() && j < i + 16; ++j) {
      std::snprintf(line, sizeof line, " %02x", (*bytes)[j]);
      text += line;
    }
  }
  return text;
}

void MakeDirectory(const std::string& path) {
  if (!fs::create_directory(path)) std::abort();
}

void ResizeFile(const std::string& path, std::uint64_t size) { fs::resize_file(path, size); }

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

bool WritesFail(const std::string& path) {
  // The mode r+ neither creates nor empties the file, so asking changes nothing; a missing file
  // counts as one that cannot be written.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return true;
  std::fclose(file);
  return false;
}

std::int64_t ModificationTime(const std::string& path) {
  return static_cast<std::int64_t>(fs::last_write_time(path).time_since_epoch().count());
}

void AgeFile(const std::string& path) {
  const auto aged =
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path) - std::chrono::hours(240));
  fs::last_write_time(path, fs::file_time_type(aged));
}

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> Filled(std::size_t size, unsigned char fill) {
  return std::vector<unsigned char>(size, fill);
}

}  // namespace testing_support
