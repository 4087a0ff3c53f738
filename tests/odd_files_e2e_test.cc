// End-to-end runs of all three programs on a board in use where one file or
// stream is odd: a FIFO, a device, a huge sparse file, a file or directory
// that cannot be read, a standard output that fails or that nobody reads.
// Each run ends as its row says, by a signal soon after it gets one (long
// before it could have finished its work), and leaves every board file as
// the row says.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "tests/support/process.h"

namespace {

using testing_support::Child;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::StdoutMode;
using testing_support::TempDir;

namespace fs = std::filesystem;

// Expected outputs are compared byte for byte, so the \r\n endings count. This must stay above
// kUnreadableStartup, which is built from it: strings at namespace scope in one file are
// initialised in the order they are defined.
const std::string kBanner = "Vok configuration, version 2b, 25 Jan 88\r\n";
const std::string kIdxconvBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";

// What the directory holds: each entry's kind and, for a regular file of a
// size that can be read, its bytes (else its size).
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : dir.Names()) {
    const fs::path path = dir.Join(name);
    // symlink_status looks at the entry itself, so a link to /dev/zero is recorded as a link with
    // its target and is never opened; reading through it would not end.
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    std::string what = fs::is_symlink(link) ? "link to " + fs::read_symlink(path).string() : "";
    // Only a regular file is opened below. Opening a FIFO to read would block here until something
    // opened it to write.
    if (!fs::is_symlink(link) && fs::is_regular_file(link)) {
      const std::uintmax_t size = fs::file_size(path, error);
      // The limit is 64 MiB, 67,108,864 bytes. A 5 TiB sparse file takes the other branch and is
      // compared by its size alone. When file_size fails it returns the largest uintmax_t, which
      // also goes there, so no read is tried.
      if (size < (64u << 20)) {
        std::ifstream in(path, std::ios::binary);
        what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        what = "file of " + std::to_string(size) + " bytes";
      }
    } else if (!fs::is_symlink(link)) {
      // The number is the library's own value for the file type. It is only compared with another
      // snapshot of the same run, so it need not be the same on every platform. A subdirectory is
      // noted by its kind and not entered.
      what = "entry of kind " + std::to_string(static_cast<int>(link.type()));
    }
    entries[name] = what;
  }
  return entries;
}

// A board that setup has made, with a startup file of its own.
void MakeBoard(const TempDir& dir) {
  dir.Write("VOK.SET", "node 5\n");
  // ASSERT_EQ returns from the function it stands in, which is why MakeBoard returns void.
  ASSERT_EQ(testing_support::RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
}

// An index of 10,000 records, every other one in the 2a layout: its listing
// is more than a pipe holds.
void MakeLongIndex(const TempDir& dir) {
  // That is 1,200,000 bytes, 120 for each record, all zero at first; the records with an odd
  // number stay so.
  std::vector<unsigned char> index(10000 * 120, 0);
  for (std::size_t r = 0; r < 10000; r += 2) {
    const unsigned char old[6] = {88, 1, 25, 14, 5, 1};
    // Record r starts at byte r * 120 and its six bytes go in from offset 108: for r = 2 the
    // record starts at 240 and bytes 348 to 353 are set. The cast gives the signed type that
    // iterator arithmetic takes.
    std::copy(old, old + 6, index.begin() + static_cast<std::ptrdiff_t>(r * 120 + 108));
  }
  dir.Write("ZIBBA.IDX", index);
}

struct OddCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  // Makes the odd file in the board; returns why it cannot be made here, or "".
  std::function<std::string(const TempDir&)> odd;
  bool other_user = false;  // run as a user without root's rights
  StdoutMode stdout_mode = StdoutMode::kCapture;
  int signal = 0;  // sent once the program runs; it must then end by it
  int exit_code = 0;
  std::string output;
  std::string error_output;
  // The entries that may change; every other one stays as it was.
  std::vector<std::string> changing;
  // The signal is sent once the program has written a line to standard
  // output, not after a pause.
  bool signal_after_output = false;
};

// The board already has a file of that name, and a FIFO cannot be made over it, so that goes
// first. Removing a name that is not there is no error. A reason returned here makes the test pass
// over the row.
std::string Fifo(const TempDir& dir, const char* name) {
  fs::remove(dir.Join(name));
  return testing_support::MakeFifo(dir.Join(name)) ? "" : "no FIFOs here";
}

std::string Link(const TempDir& dir, const char* name, const char* target) {
  fs::remove(dir.Join(name));
  return testing_support::MakeSymlink(target, dir.Join(name)) ? "" : "no links here";
}

// resize_file works only on a file that exists, hence the empty one written first. The form that
// takes an error code turns a file system's refusal into a reason to skip the row, where the other
// form would throw.
std::string Sparse(const TempDir& dir, const char* name) {
  fs::remove(dir.Join(name));
  dir.Write(name, "");
  std::error_code error;
  fs::resize_file(dir.Join(name), 5ull << 40, error);  // 5 TiB, no block of it stored
  return error ? "no sparse files of 5 TiB here" : "";
}

// Only the owner's read permission goes. Search and write permission stay, so files can still be
// opened by name while the listing fails.
std::string Unlistable(const TempDir& dir) {
  fs::permissions(dir.Path(), fs::perms::owner_read, fs::perm_options::remove);
  return "";
}

const std::string kUnreadableStartup = kBanner + " * Can't read Startup File VOK.SET\r\n";

std::vector<OddCase> Cases() {
  const auto none = [](const TempDir&) { return std::string(); };
  std::vector<OddCase> cases = {
      {"setup: VOK.SET is a FIFO",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Fifo(d, "VOK.SET"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kUnreadableStartup,
       "vok-setup: opening VOK.SET: not a regular file\n",
       {}},
      {"setup: VOK.SET is /dev/zero",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Link(d, "VOK.SET", "/dev/zero"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kUnreadableStartup,
       "vok-setup: opening VOK.SET: not a regular file\n",
       {}},
      {"setup: VOK.SET reads fail part-way",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Link(d, "VOK.SET", "/proc/self/mem"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kUnreadableStartup,
       "vok-setup: reading VOK.SET: Input/output error\n",
       {}},
      {"setup: VOK.SET cannot be opened",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) {
         fs::permissions(d.Join("VOK.SET"), fs::perms::none);
         return std::string();
       },
       true,
       StdoutMode::kCapture,
       0,
       1,
       kUnreadableStartup,
       "vok-setup: opening VOK.SET: Permission denied\n",
       {}},
      {"setup: VOK.SET is a 5 TiB sparse file",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Sparse(d, "VOK.SET"); },
       false,
       StdoutMode::kCapture,
       SIGTERM,
       0,
       kBanner,
       "",
       {}},
      {"check: VOK.SET is a FIFO",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Fifo(d, "VOK.SET"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       "VOK.SET: error: cannot be read to its end; vok-setup stops without writing anything\n",
       "",
       {}},
      {"check: VOK.SET is a 5 TiB sparse file",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Sparse(d, "VOK.SET"); },
       false,
       StdoutMode::kCapture,
       SIGINT,
       0,
       "",
       "",
       {}},
      {"setup: ZIBBA.SYS is a FIFO",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Fifo(d, "ZIBBA.SYS"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kBanner + " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n * Can't create it!\r\n",
       "ZIBBA.SYS is not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "vok-setup leaves it as it is\n",
       {}},
      {"setup: ZIBBA.SYS is a link to /dev/null",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Link(d, "ZIBBA.SYS", "/dev/null"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kBanner + " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n * Can't create it!\r\n",
       "ZIBBA.SYS is not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "vok-setup leaves it as it is\n",
       {}},
      {"check: ZIBBA.SYS is a FIFO",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Fifo(d, "ZIBBA.SYS"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       "ZIBBA.SYS: error: cannot be opened; vok-setup cannot use it\n",
       "",
       {}},
      {"dump: ZIBBA.SYS is a FIFO",
       VOK_CONFIG_PROGRAM,
       {"dump"},
       [](const TempDir& d) { return Fifo(d, "ZIBBA.SYS"); },
       false,
       StdoutMode::kCapture,
       0,
       2,
       "",
       "vok-config: no readable ZIBBA.SYS in this directory\n"
       "vok-config: opening ZIBBA.SYS: not a regular file\n",
       {}},
      {"setup: ZIBBA.DAT is a FIFO while the index is missing",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.IDX"));
         return Fifo(d, "ZIBBA.DAT");
       },
       false,
       StdoutMode::kCapture,
       0,
       1,
       kBanner + "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\nCreation error!\r\n"
                 "ZIBBA.IDX removed again\r\nA caller file already exists\r\n",
       "vok-setup: opening ZIBBA.DAT: No such device or address\n",
       {}},
      {"check: ZIBBA.IDX is a FIFO",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Fifo(d, "ZIBBA.IDX"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       "ZIBBA.IDX: error: not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "the board cannot use it as its message index, and vok-setup makes no message base while "
       "it is there; move it away\n",
       "",
       {}},
      {"check: ZIBBA.IDX is /dev/zero",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Link(d, "ZIBBA.IDX", "/dev/zero"); },
       false,
       StdoutMode::kCapture,
       0,
       1,
       "ZIBBA.IDX: error: not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "the board cannot use it as its message index, and vok-setup makes no message base while "
       "it is there; move it away\n",
       "",
       {}},
      // Each finding is written as it is found: the index's size, before the
      // reading of its records that the signal cuts short.
      {"check: ZIBBA.IDX is a 5 TiB sparse file",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Sparse(d, "ZIBBA.IDX"); },
       false,
       StdoutMode::kCapture,
       SIGTERM,
       0,
       "ZIBBA.IDX: error: 5497558138880 bytes; the record vok-setup will store asks for 6000; to "
       "start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their "
       "messages\n",
       "",
       {},
       true},
      {"idxconv: a standard output that nobody reads",
       IDXCONV_PROGRAM,
       {},
       [](const TempDir& d) {
         MakeLongIndex(d);
         return std::string();
       },
       false,
       StdoutMode::kUnread,
       SIGTERM,
       0,
       "",
       "Interrupted: every record is whole, in the 2a layout or the 2b; run vok-idxconv again "
       "to convert the rest\n",
       {"ZIBBA.IDX"}},
      {"setup: a directory that cannot be listed",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) { return Unlistable(d); },
       true,
       StdoutMode::kCapture,
       0,
       1,
       kBanner + " * Can't read the directory!\r\n",
       "vok-setup: listing the directory: Permission denied\n",
       {}},
      {"idxconv: a directory that cannot be listed",
       IDXCONV_PROGRAM,
       {},
       [](const TempDir& d) { return Unlistable(d); },
       true,
       StdoutMode::kCapture,
       0,
       1,
       kIdxconvBanner + "Can't read the directory!\r\n",
       "vok-idxconv: listing the directory: Permission denied\n",
       {}},
      {"check: a directory that cannot be listed",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) { return Unlistable(d); },
       true,
       StdoutMode::kCapture,
       0,
       1,
       "",
       "vok-config: cannot read the directory\n"
       "vok-config: listing the directory: Permission denied\n",
       {}},
      {"setup: an index that cannot be made keeps the data file",
       SETUP_PROGRAM,
       {},
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.IDX"));
         fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
         return std::string();
       },
       true,
       StdoutMode::kCapture,
       0,
       1,
       kBanner + "Creating file ZIBBA.IDX\r\nCreation error!\r\nZIBBA.DAT kept as it is\r\n"
                 "A caller file already exists\r\n",
       "vok-setup: creating ZIBBA.IDX: Permission denied\n",
       {}},
      {"dump: standard output on a full disk",
       VOK_CONFIG_PROGRAM,
       {"dump"},
       none,
       false,
       StdoutMode::kDevFull,
       0,
       2,
       "",
       "vok-config: standard output: write error\n",
       {}},
      {"dump: standard output closed",
       VOK_CONFIG_PROGRAM,
       {"dump"},
       none,
       false,
       StdoutMode::kClosed,
       0,
       2,
       "",
       "vok-config: standard output: write error\n",
       {}},
      {"check: an empty -C",
       VOK_CONFIG_PROGRAM,
       {"-C", "", "check"},
       none,
       false,
       StdoutMode::kCapture,
       0,
       2,
       "",
       "vok-config: option -C needs a directory\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       {}},
      {"check: an empty --directory=",
       VOK_CONFIG_PROGRAM,
       {"--directory=", "check"},
       none,
       false,
       StdoutMode::kCapture,
       0,
       2,
       "",
       "vok-config: option --directory needs a directory\nusage: vok-config [-C DIR] "
       "check|dump|format|list|lsp\n",
       {}},
      {"check: names that differ only in case",
       VOK_CONFIG_PROGRAM,
       {"check"},
       [](const TempDir& d) {
         d.Write("zibba.idx", std::vector<unsigned char>(120, 0));
         return std::string();
       },
       false,
       StdoutMode::kCapture,
       0,
       0,
       "zibba.idx: warning: differs from ZIBBA.IDX only in case; every program uses ZIBBA.IDX "
       "and leaves this one alone\n",
       "",
       {}},
  };
  return cases;
}

TEST(OddFilesEndToEnd, EachEndsAsItsRowSays) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("FIFOs, devices and signals"));
  for (const OddCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeBoard(dir);
    RunOptions options;
    options.args = c.args;
    options.stdout_mode = c.stdout_mode;
    options.timeout_seconds = 20;
    if (c.other_user) {
      options.user = testing_support::UnprivilegedUser();
      if (testing_support::RunningAsRoot() && !options.user) continue;  // no user to run as
      if (options.user) testing_support::GiveTo(dir, *options.user);
    }
    const std::string why = c.odd(dir);
    if (!why.empty()) continue;
    // The directory's own permissions are the case's; the snapshot needs them back.
    const fs::perms perms = fs::status(dir.Path()).permissions();
    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    const std::map<std::string, std::string> before = Snapshot(dir);
    fs::permissions(dir.Path(), perms);

    Child child(c.program, dir.Path(), options);
    std::chrono::steady_clock::time_point sent{};
    if (c.signal != 0) {
      if (c.signal_after_output) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (child.Output().find('\n') == std::string::npos && child.Poll() &&
               std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      sent = std::chrono::steady_clock::now();
      child.Signal(c.signal);
    }
    const RunResult result = child.Wait();
    if (c.signal != 0) {
      EXPECT_EQ(result.signal, c.signal);
      // The work in hand (a huge file, an output nobody reads) would take far
      // longer; the bound is loose so that a loaded machine does not fail it.
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    } else {
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exit_code, c.exit_code);
    }
    if (c.stdout_mode == StdoutMode::kCapture) {
      EXPECT_EQ(result.output, c.output);
    }
    EXPECT_EQ(result.error_output, c.error_output);

    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    const std::map<std::string, std::string> after = Snapshot(dir);
    for (const auto& [name, what] : before) {
      const bool may_change =
          std::find(c.changing.begin(), c.changing.end(), name) != c.changing.end();
      if (may_change) continue;
      const auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " is gone";
      EXPECT_TRUE(it->second == what) << name << " changed";
    }
    for (const auto& [name, what] : after) {
      const bool may_change =
          std::find(c.changing.begin(), c.changing.end(), name) != c.changing.end();
      EXPECT_TRUE(before.count(name) != 0 || may_change) << name << " is new";
    }
  }
}

}  // namespace
