// End-to-end runs that fail at a call of the file system, each fault made
// real: a full disk, a file-size limit, a read-only file of another user, a
// directory that takes no new file, a board file that cannot be opened or
// read. Standard output is the programs' own
// lines, byte for byte as ever; standard error has one line for each call
// that failed, naming the call, the file and the system's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace fs = std::filesystem;

const std::string kBanner = "Vok configuration, version 2b, 25 Jan 88\r\n";
const std::string kMaking = " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n";
const std::string kNoStartup = " * Can't find Startup File VOK.SET\r\n";
const std::string kIdxconvBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";

// "106,496".
std::string Grouped(std::uintmax_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

struct Case {
  const char* name;
  const char* program;
  // Makes the board, in an empty directory (on a disk of its own where
  // `disk` says so).
  std::function<void(const TempDir&)> board;
  bool other_user = false;  // run as a user without root's rights
  std::optional<unsigned long> file_size_limit;
  std::uint64_t disk = 0;  // bytes of a disk of its own; 0: none
  int exit_code = 1;
  std::string output;
  // Standard error; "%s" stands for the size that the file `written` has
  // after the run, as the line counts it.
  std::string error_output;
  const char* written = nullptr;
  std::vector<std::string> args = {};
};

// `name` a link to the process's own memory, which opens but whose start
// cannot be read.
void SelfMemory(const TempDir& dir, const std::string& name) {
  fs::create_symlink("/proc/self/mem", dir.Join(name));
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // 16 KiB hold the system file, the note and the index, and ZIBBA.DAT fills
  // the rest; the caller file then finds the disk full too.
  cases.push_back({"setup: a full disk", SETUP_PROGRAM, [](const TempDir&) {}, false, std::nullopt,
                   64 * 1024, 1,
                   kBanner + kMaking + kNoStartup +
                       "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\nDisk full!\r\n"
                       "Creating file ZIBBA.CLR\r\nDisk full!\r\n",
                   "vok-setup: writing ZIBBA.DAT: No space left on device, %s of 102,400 bytes "
                   "written\n"
                   "vok-setup: writing ZIBBA.CLR: No space left on device, 0 of 14,000 bytes "
                   "written\n",
                   "ZIBBA.DAT"});
  cases.push_back({"setup: a file-size limit", SETUP_PROGRAM, [](const TempDir&) {}, false, 50000,
                   0, 1,
                   kBanner + kMaking + kNoStartup +
                       "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\nDisk full!\r\n"
                       "Creating file ZIBBA.CLR\r\n",
                   "vok-setup: writing ZIBBA.DAT: File too large, 50,000 of 102,400 bytes "
                   "written\n"});
  cases.push_back({"setup: a file-size limit below a record", SETUP_PROGRAM, [](const TempDir&) {},
                   false, 500, 0, 1,
                   kBanner + kMaking + kNoStartup + " * Can't write \"ZIBBA.SYS\"!\r\n",
                   "vok-setup: writing ZIBBASYS.NEW: File too large\n"});
  cases.push_back({"setup: a directory without write permission", SETUP_PROGRAM,
                   [](const TempDir& d) {
                     fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
                   },
                   true, std::nullopt, 0, 1, kBanner + kMaking + " * Can't create it!\r\n",
                   "vok-setup: creating ZIBBASYS.NEW: Permission denied\n"});
  cases.push_back({"idxconv: a read-only index", IDXCONV_PROGRAM,
                   [](const TempDir& d) {
                     d.Write("ZIBBA.IDX", std::vector<unsigned char>(240, 0));
                     testing_support::MakeReadOnly(d.Join("ZIBBA.IDX"));
                   },
                   true, std::nullopt, 0, 1, kIdxconvBanner + "Can't open \"ZIBBA.IDX\"!\r\n",
                   "vok-idxconv: opening ZIBBA.IDX: Permission denied\n"});
  cases.push_back({"idxconv: a directory without write permission", IDXCONV_PROGRAM,
                   [](const TempDir& d) {
                     // Two records whose date and time are in the 2a layout
                     // (01-25-88 14:05).
                     std::vector<unsigned char> index(240, 0x11);
                     for (const std::size_t record : {0, 120}) {
                       const unsigned char date[] = {88, 1, 25, 14, 5, 1};
                       std::copy(std::begin(date), std::end(date), index.begin() + record + 108);
                     }
                     d.Write("ZIBBA.IDX", index);
                     fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
                   },
                   true, std::nullopt, 0, 1, kIdxconvBanner + "Write error!\r\n",
                   "IDXCONV.JNL cannot be made, so nothing is converted: ZIBBA.IDX is as it was\n"
                   "vok-idxconv: creating IDXCONV.JNL: Permission denied\n"});
  cases.push_back({"dump: a system file this user may not read",
                   VOK_CONFIG_PROGRAM,
                   [](const TempDir& d) {
                     d.Write("ZIBBA.SYS", std::vector<unsigned char>(920, 0));
                     fs::permissions(d.Join("ZIBBA.SYS"), fs::perms::none);
                   },
                   true,
                   std::nullopt,
                   0,
                   2,
                   "",
                   "vok-config: no readable ZIBBA.SYS in this directory\n"
                   "vok-config: opening ZIBBA.SYS: Permission denied\n",
                   nullptr,
                   {"dump"}});
  cases.push_back({"dump: a system file whose reading fails",
                   VOK_CONFIG_PROGRAM,
                   [](const TempDir& d) { SelfMemory(d, "ZIBBA.SYS"); },
                   false,
                   std::nullopt,
                   0,
                   2,
                   "",
                   "vok-config: ZIBBA.SYS cannot be read\n"
                   "vok-config: reading ZIBBA.SYS: Input/output error\n",
                   nullptr,
                   {"dump"}});
  cases.push_back({"list: an index that is a directory",
                   VOK_CONFIG_PROGRAM,
                   [](const TempDir& d) { fs::create_directory(d.Join("zibba.idx")); },
                   false,
                   std::nullopt,
                   0,
                   2,
                   "",
                   "vok-config: zibba.idx cannot be read\n"
                   "vok-config: opening zibba.idx: not a regular file\n",
                   nullptr,
                   {"list"}});
  cases.push_back({"list: an index whose reading fails",
                   VOK_CONFIG_PROGRAM,
                   [](const TempDir& d) { SelfMemory(d, "ZIBBA.IDX"); },
                   false,
                   std::nullopt,
                   0,
                   2,
                   "",
                   "vok-config: ZIBBA.IDX cannot be read\n"
                   "vok-config: reading ZIBBA.IDX: Input/output error\n",
                   nullptr,
                   {"list"}});
  return cases;
}

// Each run's standard output is the program's own, and standard error names
// the call that failed and why.
TEST(FailingRunsEndToEnd, StandardErrorNamesTheCallAndTheCause) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("file-size limits and permissions"));
  std::string skipped;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::optional<testing_support::SmallDisk> disk;
    if (c.disk != 0) {
      disk.emplace(dir, c.disk);
      if (!disk->Mounted()) {
        skipped += std::string(c.name) + ": no disk of its own to be had here; ";
        continue;
      }
    }
    RunOptions options;
    options.args = c.args;
    options.file_size_limit = c.file_size_limit;
    if (c.other_user) {
      options.user = testing_support::UnprivilegedUser();
      if (testing_support::RunningAsRoot() && !options.user) {
        skipped += std::string(c.name) + ": no user to run as; ";
        continue;
      }
    }
    c.board(dir);
    if (options.user) testing_support::GiveTo(dir, *options.user);
    const RunResult result = testing_support::RunProgram(c.program, dir.Path(), options);
    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, c.output);
    std::string expected = c.error_output;
    if (c.written != nullptr) {
      const std::string size = Grouped(fs::file_size(dir.Join(c.written)));
      expected.replace(expected.find("%s"), 2, size);
    }
    EXPECT_EQ(result.error_output, expected);
  }
  if (!skipped.empty()) std::cerr << "rows skipped: " << skipped << "\n";
}

}  // namespace
