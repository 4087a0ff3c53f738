// `vok-config check` against `setup` on real directories: what check says of
// a board, then what setup does there, then what check says after. Where
// check passes a board, setup runs through without a failure and check
// passes what it leaves; where setup would fail, check fails first with the
// fix. The faults are real: another user, permissions, a FIFO, a small disk.
// A dry run of setup before it prints what setup prints and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kStartup = "node 5\n";

struct PromiseCase {
  const char* name;
  // Changes the board that setup made; returns why the case cannot be made
  // here, or "".
  std::function<std::string(const TempDir&)> change;
  bool other_user;     // check and setup run as an unprivileged user
  std::uint64_t disk;  // bytes of a disk of its own; 0: the test's own
  bool make_board;     // setup makes the board first
  int check_code;      // check's exit code, before setup
  std::string check_output;
  // Where check fails: what setup says of the failure it foresaw. Where it
  // passes: empty, and setup exits 0, and check passes after.
  std::string setup_failure;
  // A file-size limit (ulimit -f) that check and setup run under.
  std::optional<unsigned long> file_size_limit = std::nullopt;
  // The inodes of the disk of its own, when limited.
  std::uint64_t disk_entries = 0;
};

std::string Fifo(const TempDir& dir, const char* name) {
  fs::remove_all(dir.Join(name));
  return testing_support::MakeFifo(dir.Join(name)) ? "" : "no FIFOs here";
}

std::vector<PromiseCase> Cases() {
  return {
      {"a board as setup made it, in a directory that takes no new files",
       [](const TempDir& d) {
         fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
         return testing_support::PosixOnly("directory permissions");
       },
       true, 0, true, 0, "", ""},
      {"a ZIBBA.SYS that the user may not write",
       [](const TempDir& d) {
         testing_support::MakeReadOnly(d.Join("ZIBBA.SYS"));
         // Windows has no other user, and Wine's root writes a read-only file.
         return testing_support::PosixOnly("read-only files for another user");
       },
       true, 0, true, 1,
       "ZIBBA.SYS: error: this user may not write it: vok-setup stops at it (\" * Can't create "
       "it!\"); give the user write permission to ZIBBA.SYS\n",
       " * Can't create it!"},
      {"no caller file, in a directory that takes no new files",
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.CLR"));
         fs::permissions(d.Path(), fs::perms::owner_write, fs::perm_options::remove);
         return testing_support::PosixOnly("directory permissions");
       },
       true, 0, true, 1,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "ZIBBA.CLR: error: missing, and this user may not make files in the directory: vok-setup "
       "cannot make it (\"Creation error!\"); give the user write permission to the directory\n",
       "Creation error!"},
      {"no index, and a directory named ZIBBA.DAT",
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.IDX"));
         fs::remove(d.Join("ZIBBA.DAT"));
         fs::create_directory(d.Join("ZIBBA.DAT"));
         return std::string();
       },
       false, 0, true, 1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: a directory, not a file: vok-setup cannot make it anew (\"Creation "
       "error!\") and removes ZIBBA.IDX again; move it away\n",
       "Creation error!"},
      {"no index, and a FIFO named ZIBBA.DAT",
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.IDX"));
         return Fifo(d, "ZIBBA.DAT");
       },
       false, 0, true, 1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "vok-setup cannot make it anew (\"Creation error!\") and removes ZIBBA.IDX again; move it "
       "away\n",
       "Creation error!"},
      {"no index, and a ZIBBA.DAT that the user may not write",
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.IDX"));
         testing_support::MakeReadOnly(d.Join("ZIBBA.DAT"));
         // Windows has no other user, and Wine's root writes a read-only file.
         return testing_support::PosixOnly("read-only files for another user");
       },
       true, 0, true, 1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: this user may not write it: vok-setup cannot make it anew (\"Creation "
       "error!\") and removes ZIBBA.IDX again; give the user write permission to ZIBBA.DAT\n",
       "Creation error!"},
      {"no ZIBBA.SYS, and a directory with a file in it named ZIBBASYS.NEW",
       [](const TempDir& d) {
         fs::remove(d.Join("ZIBBA.SYS"));
         fs::create_directory(d.Join("ZIBBASYS.NEW"));
         d.Write("ZIBBASYS.NEW/kept", "kept");
         return std::string();
       },
       false, 0, true, 1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBASYS.NEW: error: a directory, not a file: vok-setup makes a new ZIBBA.SYS under this "
       "name and cannot while it is there (\" * Can't create it!\"); move it away\n",
       " * Can't create it!"},
      {"a note of the caller file beside the caller file's twin",
       [](const TempDir& d) {
         d.Write("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
         d.Write("zibba.clr", std::vector<unsigned char>(280, 0));
         return testing_support::PosixOnly("names that differ only in case");
       },
       false, 0, true, 1,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "SETUP.NEW: note: a vok-setup run left ZIBBA.CLR unfinished; the next run makes it anew\n"
       "SETUP.NEW: error: vok-setup removes ZIBBA.CLR, then takes zibba.clr for it and leaves "
       "the caller file as it is; move zibba.clr away first\n"
       "zibba.clr: warning: differs from ZIBBA.CLR only in case; every program uses ZIBBA.CLR "
       "and leaves this one alone\n",
       "A caller file already exists"},
      {"a new board on a disk with room for it", [](const TempDir&) { return std::string(); },
       false, 512 * 1024, false, 0,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n",
       ""},
      {"a new board on a disk too small for its message data",
       [](const TempDir&) { return std::string(); }, false, 64 * 1024, false, 1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       // VOK.SET takes a block of 4096; ZIBBASYS.NEW, SETUP.NEW and ZIBBA.IDX
       // theirs, ZIBBA.DAT 25 blocks, as setup's dry run counts them.
       "ZIBBA.DAT: error: the disk has 61440 bytes free, and the files that vok-setup writes "
       "take 118784 up to this one (\"Disk full!\"); free 57344 bytes more on the disk first\n",
       "Disk full!"},
      // The room the run takes, in the disk's blocks, as setup's own dry run
      // counts it: ZIBBASYS.NEW, the note, ZIBBA.IDX, ZIBBA.DAT, the note of
      // the next step and ZIBBA.CLR fill the 61440 bytes free exactly.
      {"a new board on a disk with just the room it takes",
       [](const TempDir& d) {
         d.Write("VOK.SET", "message-total 10\nmessage-size 2048\ncallers 204\n");
         return std::string();
       },
       false, 64 * 1024, false, 0,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (1200 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (20480 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (28560 bytes)\n",
       ""},
      {"a new board on a disk a block short of the room it takes",
       [](const TempDir& d) {
         d.Write("VOK.SET", "message-total 10\nmessage-size 2048\ncallers 205\n");
         return std::string();
       },
       false, 64 * 1024, false, 1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (1200 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (20480 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (28700 bytes)\n"
       "ZIBBA.CLR: error: the disk has 61440 bytes free, and the files that vok-setup writes "
       "take 65536 up to this one (\"Disk full!\"); free 4096 bytes more on the disk first\n",
       "Disk full!"},
      {"a new board under a file-size limit below the size of its message data",
       [](const TempDir&) { return std::string(); }, false, 0, false, 1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "ZIBBA.DAT: error: vok-setup writes 102400 bytes into it, and this run may write 51200 "
       "bytes of a file at most (a file-size limit, ulimit -f) (\"Disk full!\"); raise the limit "
       "first\n",
       "Disk full!", 51200},
      {"a new board on a disk with inodes for four files",
       [](const TempDir&) { return std::string(); }, false, 512 * 1024, false, 1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "ZIBBA.CLR: error: the disk takes 4 more entries (free inodes), and vok-setup makes 5 up "
       "to this one, its note of the step among them (\"Creation error!\"); free some on the "
       "disk first\n",
       "Creation error!", std::nullopt, 6},
      {"escape sequences in the startup file",
       [](const TempDir& d) {
         d.Write("VOK.SET", "node 5\n\x1b[2J\x1b[31m\x07 1\n");
         return std::string();
       },
       false, 0, true, 1, "VOK.SET:2: error: Not a command: \"\\x1b[2J\\x1b[31m\\x07 1\"\n",
       "Not a command"},
  };
}

TEST(CheckPromiseEndToEnd, CheckForeseesWhatSetupDoes) {
  for (const PromiseCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::optional<testing_support::SmallDisk> disk;
    if (c.disk != 0) {
      disk.emplace(dir, c.disk, c.disk_entries);
      if (!disk->Mounted()) continue;  // no disk of its own to be had here
    }
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    if (!testing_support::Unsupported(options).empty()) continue;
    if (c.other_user) {
      options.user = testing_support::UnprivilegedUser();
      if (testing_support::RunningAsRoot() && !options.user) continue;  // no user to run as
    }
    dir.Write("VOK.SET", kStartup);
    if (c.make_board) {
      ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
    }
    if (options.user) testing_support::GiveTo(dir, *options.user);
    if (!c.change(dir).empty()) continue;
    const std::map<std::string, std::vector<unsigned char>> files = dir.Files();
    const std::vector<std::string> names = dir.Names();

    options.args = {"check"};
    const RunResult check = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
    EXPECT_EQ(check.exit_code, c.check_code);
    EXPECT_EQ(check.output, c.check_output);
    EXPECT_EQ(check.error_output, "");
    EXPECT_TRUE(dir.Files() == files);
    EXPECT_EQ(dir.Names(), names);

    // A dry run of setup changes nothing, and foretells the run.
    options.args = {"--dry-run"};
    const RunResult dry = RunProgram(SETUP_PROGRAM, dir.Path(), options);
    EXPECT_TRUE(dir.Files() == files);
    EXPECT_EQ(dir.Names(), names);

    options.args = {};
    const RunResult setup = RunProgram(SETUP_PROGRAM, dir.Path(), options);
    EXPECT_EQ(dry.output, setup.output);
    EXPECT_EQ(dry.exit_code, setup.exit_code);
    options.args = {"check"};
    const RunResult after = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
    if (c.setup_failure.empty()) {
      EXPECT_EQ(setup.exit_code, 0);
      for (const char* failure : {"Creation error!", "Disk full!", "Can't", "removed again"}) {
        EXPECT_EQ(setup.output.find(failure), std::string::npos) << setup.output;
      }
      EXPECT_EQ(after.exit_code, 0) << after.output;
    } else {
      EXPECT_NE(setup.output.find(c.setup_failure), std::string::npos) << setup.output;
      EXPECT_EQ(after.exit_code, 1) << after.output;
    }
    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
  }
}

// A ZIBBA.DAT that is a link to a file on another, smaller disk, and no
// index: setup makes the message data anew through the link, and that disk,
// not the directory's, is the one to hold it. check says so, the dry run
// foretells the run, and the run ends as check said.
TEST(CheckPromiseEndToEnd, TheDiskALinkLeadsToHoldsWhatIsWrittenThroughIt) {
  TempDir dir;
  TempDir elsewhere;
  testing_support::SmallDisk disk(elsewhere, 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no disk of its own to be had here";
  dir.Write("VOK.SET", kStartup);
  ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
  fs::remove(dir.Join("ZIBBA.IDX"));
  fs::remove(dir.Join("ZIBBA.DAT"));
  elsewhere.Write("ZIBBA.DAT", std::string(4096, '\x1a'));
  fs::create_symlink(elsewhere.Join("ZIBBA.DAT"), dir.Join("ZIBBA.DAT"));
  const std::map<std::string, std::vector<unsigned char>> files = dir.Files();

  RunOptions options;
  options.args = {"check"};
  const RunResult check = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
  EXPECT_EQ(check.exit_code, 1);
  // The tmpfs of 64 KiB holds the 4096 bytes there: 61440 free; ZIBBA.DAT,
  // made anew, gives back the 4096 it held and takes 102400, 98304 more.
  EXPECT_EQ(check.output,
            "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
            "ZIBBA.DAT: warning: vok-setup will make it anew, all Ctrl-Z, since ZIBBA.IDX is "
            "missing\n"
            "ZIBBA.DAT: error: the disk that its link leads to has 61440 bytes free, and the files "
            "that vok-setup writes there take 98304 more of it (\"Disk full!\"); free 36864 bytes "
            "more on that disk first\n");
  EXPECT_TRUE(dir.Files() == files);

  options.args = {"--dry-run"};
  const RunResult dry = RunProgram(SETUP_PROGRAM, dir.Path(), options);
  EXPECT_TRUE(dir.Files() == files);
  options.args = {};
  const RunResult setup = RunProgram(SETUP_PROGRAM, dir.Path(), options);
  EXPECT_EQ(setup.exit_code, 1);
  EXPECT_NE(setup.output.find("Disk full!"), std::string::npos) << setup.output;
  EXPECT_EQ(dry.output, setup.output);
  EXPECT_EQ(dry.exit_code, setup.exit_code);
}

}  // namespace
