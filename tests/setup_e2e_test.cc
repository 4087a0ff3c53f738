// End-to-end runs of the built `setup` in fresh directories: standard output,
// exit code and every file byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/board_files.h"
#include "tests/support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::Child;
using testing_support::DefaultSystemImage;
using testing_support::DescribeDifference;
using testing_support::Filled;
using testing_support::PutWord;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::StderrMode;
using testing_support::StdoutMode;
using testing_support::TempDir;
using testing_support::WaitBoth;

using Files = std::map<std::string, std::vector<unsigned char>>;

const std::string kBanner = "Vok configuration, version 2b, 25 Jan 88\r\n";
const std::string kMaking = " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n";
const std::string kNoStartup = " * Can't find Startup File VOK.SET\r\n";
const std::string kCreating =
    "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n"
    "Creating file ZIBBA.CLR\r\n";
const std::string kExisting = "A message base already exists\r\nA caller file already exists\r\n";

// What a dry run in an empty directory says it would do.
const std::string kDryRunOfEmptyBoard =
    "would make ZIBBASYS.NEW, 920 bytes\n"
    "would rename ZIBBASYS.NEW to ZIBBA.SYS\n"
    "would make SETUP.NEW, 41 bytes\n"
    "would make ZIBBA.IDX, 6000 bytes of 0x00\n"
    "would make ZIBBA.DAT, 102400 bytes of 0x1A\n"
    "would remove SETUP.NEW\n"
    "would make SETUP.NEW, 27 bytes\n"
    "would make ZIBBA.CLR, 14000 bytes of 0x00\n"
    "would remove SETUP.NEW\n";

// The output of a run in an empty directory whose data file ZIBBA.DAT meets
// a fault, reported by `message`.
std::string OutputWithDataFileFault(const std::string& message) {
  return kBanner + kMaking + kNoStartup + "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n" +
         message + "Creating file ZIBBA.CLR\r\n";
}

RunResult RunSetup(const TempDir& dir, const RunOptions& options = {}) {
  return RunProgram(SETUP_PROGRAM, dir.Path(), options);
}

void ExpectFiles(const TempDir& dir, const Files& expected) {
  const Files actual = dir.Files();
  std::vector<std::string> actual_names, expected_names;
  for (const auto& [name, bytes] : actual) actual_names.push_back(name);
  for (const auto& [name, bytes] : expected) expected_names.push_back(name);
  EXPECT_EQ(actual_names, expected_names);
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) continue;
    EXPECT_TRUE(it->second == bytes) << name << ": " << DescribeDifference(bytes, it->second);
  }
}

Files DefaultBoard() {
  return {{"ZIBBA.SYS", DefaultSystemImage()},
          {"ZIBBA.IDX", Filled(6000, 0)},
          {"ZIBBA.DAT", Filled(102400, 26)},
          {"ZIBBA.CLR", Filled(14000, 0)}};
}

// The command lines of setup and idxconv: --help and --version print and
// touch nothing, any other argument is refused before anything is touched,
// -C works in the directory it names.
TEST(CommandLineEndToEnd, SetupAndIdxconv) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int exit_code;
    std::string output_start;
    std::string error_output;
    bool runs;  // the program does its work (in the directory "board")
  };
  const std::string setup_usage = "usage: vok-setup [-n] [-C DIR]\n";
  const std::string idxconv_usage = "usage: vok-idxconv [-C DIR]\n";
  const Case cases[] = {
      {SETUP_PROGRAM, {"--help"}, 0, setup_usage + "\nCompiles", "", false},
      {SETUP_PROGRAM, {"-h"}, 0, setup_usage + "\nCompiles", "", false},
      {SETUP_PROGRAM, {"--version"}, 0, "vok-setup 1.0.0\n", "", false},
      {SETUP_PROGRAM,
       {"install"},
       2,
       "",
       "vok-setup: unexpected argument install\n" + setup_usage,
       false},
      {SETUP_PROGRAM, {"-x"}, 2, "", "vok-setup: unknown option -x\n" + setup_usage, false},
      {SETUP_PROGRAM,
       {"-C"},
       2,
       "",
       "vok-setup: option -C needs a directory\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"-C", ""},
       2,
       "",
       "vok-setup: option -C needs a directory\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"-C", "missing"},
       2,
       "",
       "vok-setup: cannot enter the directory missing: no such directory\n",
       false},
      {SETUP_PROGRAM,
       {"-C", "VOK.SET"},
       2,
       "",
       "vok-setup: cannot enter the directory VOK.SET: not a directory\n",
       false},
      // A long option may be cut to any prefix that no other shares.
      {SETUP_PROGRAM, {"--he"}, 0, setup_usage + "\nCompiles", "", false},
      {SETUP_PROGRAM, {"--h"}, 0, setup_usage + "\nCompiles", "", false},
      {SETUP_PROGRAM, {"--vers"}, 0, "vok-setup 1.0.0\n", "", false},
      {SETUP_PROGRAM, {"--dir=board"}, 0, kBanner, "", true},
      {SETUP_PROGRAM, {"--di", "board"}, 0, kBanner, "", true},
      {SETUP_PROGRAM,
       {"--d", "board"},
       2,
       "",
       "vok-setup: option --d is ambiguous: --directory or --dry-run\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"--dry-run=yes"},
       2,
       "",
       "vok-setup: option --dry-run takes no value\n" + setup_usage,
       false},
      // A dry run reads the board and changes nothing.
      {SETUP_PROGRAM, {"-n", "-C", "board"}, 0, kBanner, kDryRunOfEmptyBoard, false},
      {SETUP_PROGRAM, {"--dr", "--dry-run", "-C", "board"}, 0, kBanner, kDryRunOfEmptyBoard, false},
      // Short options bundle as getopt bundles them.
      {SETUP_PROGRAM, {"-nC", "board"}, 0, kBanner, kDryRunOfEmptyBoard, false},
      {SETUP_PROGRAM, {"-nCboard"}, 0, kBanner, kDryRunOfEmptyBoard, false},
      {SETUP_PROGRAM, {"-nnC", "board"}, 0, kBanner, kDryRunOfEmptyBoard, false},
      {SETUP_PROGRAM, {"-hn"}, 0, setup_usage + "\nCompiles", "", false},
      {SETUP_PROGRAM, {"-nx"}, 2, "", "vok-setup: unknown option -x\n" + setup_usage, false},
      {SETUP_PROGRAM,
       {"-nC"},
       2,
       "",
       "vok-setup: option -C needs a directory\n" + setup_usage,
       false},
      {SETUP_PROGRAM, {"-n-C"}, 2, "", "vok-setup: unknown option -n-C\n" + setup_usage, false},
      // What the operator typed reaches the terminal escaped, as check
      // escapes names: no byte of it is a command to the terminal.
      {SETUP_PROGRAM,
       {"-C", "\x1b[31mX\x1b]0;t\a"},
       2,
       "",
       "vok-setup: cannot enter the directory \\x1b[31mX\\x1b]0;t\\x07: no such directory\n",
       false},
      {SETUP_PROGRAM,
       {"--\x1b[31mx"},
       2,
       "",
       "vok-setup: unknown option --\\x1b[31mx\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"--dir"},
       2,
       "",
       "vok-setup: option --directory needs a directory\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"--help=all"},
       2,
       "",
       "vok-setup: unknown option --help=all\n" + setup_usage,
       false},
      {SETUP_PROGRAM,
       {"--versions"},
       2,
       "",
       "vok-setup: unknown option --versions\n" + setup_usage,
       false},
      {SETUP_PROGRAM, {"--=x"}, 2, "", "vok-setup: unknown option --=x\n" + setup_usage, false},
      {SETUP_PROGRAM, {"-C", "board"}, 0, kBanner, "", true},
      {SETUP_PROGRAM, {"--directory=board"}, 0, kBanner, "", true},
      {IDXCONV_PROGRAM, {"--version"}, 0, "vok-idxconv 1.0.0\n", "", false},
      {IDXCONV_PROGRAM, {"--help"}, 0, idxconv_usage + "\nConverts", "", false},
      {IDXCONV_PROGRAM,
       {"now"},
       2,
       "",
       "vok-idxconv: unexpected argument now\n" + idxconv_usage,
       false},
      {IDXCONV_PROGRAM,
       {"\x1b[2J\x8d"},
       2,
       "",
       "vok-idxconv: unexpected argument \\x1b[2J\\x8d\n" + idxconv_usage,
       false},
      {IDXCONV_PROGRAM,
       {"-C\x1b[31m"},
       2,
       "",
       "vok-idxconv: cannot enter the directory \\x1b[31m: no such directory\n",
       false},
      {IDXCONV_PROGRAM, {"-C", "board"}, 0, "converts Vok 2a", "", true},
      {IDXCONV_PROGRAM, {"--direc=board"}, 0, "converts Vok 2a", "", true},
      {IDXCONV_PROGRAM, {"--ver"}, 0, "vok-idxconv 1.0.0\n", "", false},
      {IDXCONV_PROGRAM,
       {"--colour"},
       2,
       "",
       "vok-idxconv: unknown option --colour\n" + idxconv_usage,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << " " << testing::PrintToString(c.args));
    TempDir dir;
    testing_support::MakeDirectory(dir.Join("board"));
    dir.Write("VOK.SET", "node 5\n");
    dir.Write("ZIBBA.IDX", Filled(240, 1));
    RunOptions options;
    options.args = c.args;
    const RunResult result = RunProgram(c.program, dir.Path(), options);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_TRUE(result.output.starts_with(c.output_start)) << result.output;
    EXPECT_EQ(result.error_output, c.error_output);
    // Nothing outside the directory it names is touched, and nothing at all
    // unless it runs.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"VOK.SET", "ZIBBA.IDX", "board"}));
    EXPECT_TRUE(dir.Read("ZIBBA.IDX") == Filled(240, 1));
    const bool board_used = !std::filesystem::is_empty(dir.Join("board"));
    EXPECT_EQ(board_used, c.runs && std::string(c.program) == SETUP_PROGRAM);
  }
}

// What a program says of itself reaches its reader whole or the program
// says that it did not: help lines fit a terminal of 80 columns, and help or
// a version that standard output cannot take exits 2 with a line on standard
// error.
TEST(CommandLineEndToEnd, HelpAndVersion) {
  const std::pair<const char*, std::string> programs[] = {
      {SETUP_PROGRAM, "vok-setup"},
      {IDXCONV_PROGRAM, "vok-idxconv"},
      {VOK_CONFIG_PROGRAM, "vok-config"},
  };
  for (const auto& [program, name] : programs) {
    SCOPED_TRACE(name);
    TempDir dir;
    RunOptions options;
    options.args = {"--help"};
    const RunResult help = RunProgram(program, dir.Path(), options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("\n  -h, --help "), std::string::npos) << help.output;
    EXPECT_TRUE(help.output.ends_with("\n"));
    for (std::size_t at = 0; at < help.output.size();) {
      const std::size_t end = help.output.find('\n', at);
      EXPECT_LE(end - at, 80u) << help.output.substr(at, end - at);
      at = end + 1;
    }
    for (const char* arg : {"--help", "--version"}) {
      for (const StdoutMode mode :
           {StdoutMode::kDevFull, StdoutMode::kClosed, StdoutMode::kBrokenPipe}) {
        SCOPED_TRACE(testing::Message() << arg << " " << static_cast<int>(mode));
        options.args = {arg};
        options.stdout_mode = mode;
        if (!testing_support::Unsupported(options).empty()) continue;
        const RunResult failed = RunProgram(program, dir.Path(), options);
        EXPECT_EQ(failed.exit_code, 2);
        EXPECT_EQ(failed.error_output, name + ": standard output: write error\n");
      }
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

// A directory that cannot be entered is refused with the reason in words.
TEST(CommandLineEndToEnd, DirectoriesThatCannotBeEnteredSayWhy) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic links and long names"));
  TempDir dir;
  ASSERT_TRUE(testing_support::MakeSymlink("loop", dir.Join("loop")));
  const std::string long_name(300, 'd');
  const std::pair<std::string, std::string> cases[] = {
      {"loop", "too many levels of symbolic links"},
      {long_name, "name too long"},
  };
  for (const auto& [program, name] :
       {std::pair<const char*, std::string>{SETUP_PROGRAM, "vok-setup"},
        {IDXCONV_PROGRAM, "vok-idxconv"},
        {VOK_CONFIG_PROGRAM, "vok-config"}}) {
    for (const auto& [directory, why] : cases) {
      SCOPED_TRACE(name + " " + why);
      RunOptions options;
      options.args = {"-C", directory};
      if (name == "vok-config") options.args.push_back("check");
      const RunResult result = RunProgram(program, dir.Path(), options);
      EXPECT_EQ(result.exit_code, 2);
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.error_output,
                name + ": cannot enter the directory " + directory + ": " + why + "\n");
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"loop"});
}

// A directory that the user may not enter is refused with that reason.
TEST(CommandLineEndToEnd, DirectoryWithoutPermission) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("directories without permission"));
  const std::optional<testing_support::UserId> user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !user) GTEST_SKIP() << "no user to run as";
  TempDir dir;
  testing_support::MakeDirectory(dir.Join("board"));
  if (user) testing_support::GiveTo(dir, *user);
  std::filesystem::permissions(dir.Join("board"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::remove);
  RunOptions options;
  options.user = user;
  options.args = {"-C", "board"};
  for (const auto& [program, name] :
       {std::pair<const char*, std::string>{SETUP_PROGRAM, "vok-setup"},
        {IDXCONV_PROGRAM, "vok-idxconv"}}) {
    SCOPED_TRACE(name);
    const RunResult result = RunProgram(program, dir.Path(), options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.error_output,
              name + ": cannot enter the directory board: permission denied\n");
  }
  std::filesystem::permissions(dir.Join("board"), std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Join("board")));
}

TEST(SetupEndToEnd, EmptyDirectory) {
  TempDir dir;
  const RunResult result = RunSetup(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + kMaking + kNoStartup + kCreating);
  ExpectFiles(dir, DefaultBoard());
}

TEST(SetupEndToEnd, SecondRunKeepsTheDataFilesAndTheCarriedWords) {
  TempDir dir;
  ASSERT_EQ(RunSetup(dir).exit_code, 0);
  std::vector<unsigned char> sys = dir.Read("ZIBBA.SYS");
  PutWord(sys, 0, 0xBEEF);
  PutWord(sys, 18, 0x1234);
  PutWord(sys, 20, 7);
  PutWord(sys, 12, 99);  // a setting; rebuilt from the defaults
  dir.Write("ZIBBA.SYS", sys);
  dir.Write("ZIBBA.IDX", Filled(10, 5));  // an index of any size stays as it is

  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + kNoStartup + kExisting);
  Files expected = DefaultBoard();
  expected["ZIBBA.IDX"] = Filled(10, 5);
  PutWord(expected["ZIBBA.SYS"], 0, 0xBEEF);
  PutWord(expected["ZIBBA.SYS"], 18, 0x1234);
  PutWord(expected["ZIBBA.SYS"], 20, 7);
  ExpectFiles(dir, expected);
}

TEST(SetupEndToEnd, CarriedWordsOfExistingFiles) {
  struct Case {
    std::size_t old_size;
    std::vector<std::pair<std::size_t, std::uint16_t>> words;  // carried words expected
  };
  // Byte i of the old file holds 0x80 + i % 100.
  const Case cases[] = {
      {1000, {{0, 0x8180}, {2, 0x8382}, {4, 0x8584}, {6, 0x8786}, {18, 0x9392}, {20, 0x9594}}},
      {10, {{0, 0x8180}, {2, 0x8382}, {4, 0x8584}, {6, 0x8786}, {18, 0}, {20, 0}}},
      {19, {{0, 0x8180}, {2, 0x8382}, {4, 0x8584}, {6, 0x8786}, {18, 0x0092}, {20, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_size);
    TempDir dir;
    std::vector<unsigned char> old(c.old_size);
    for (std::size_t i = 0; i < old.size(); ++i)
      old[i] = static_cast<unsigned char>(0x80 + i % 100);
    dir.Write("ZIBBA.SYS", old);
    const RunResult result = RunSetup(dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, kBanner + kNoStartup + kCreating);
    std::vector<unsigned char> expected = DefaultSystemImage();
    PutWord(expected, 20, 0);
    for (const auto& [offset, value] : c.words) PutWord(expected, offset, value);
    if (old.size() > 920) expected.insert(expected.end(), old.begin() + 920, old.end());
    const std::vector<unsigned char> sys = dir.Read("ZIBBA.SYS");
    EXPECT_TRUE(sys == expected) << DescribeDifference(expected, sys);
  }
}

TEST(SetupEndToEnd, SystemFileThatIsADirectory) {
  TempDir dir;
  testing_support::MakeDirectory(dir.Join("zibba.sys"));
  dir.Write("VOK.SET", "node 1\n");
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + kMaking + " * Can't create it!\r\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"VOK.SET", "zibba.sys"}));
}

TEST(SetupEndToEnd, SystemFileThatCannotBeRead) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("/proc/self/mem"));
  TempDir dir;
  // Reading the start of a process's own memory fails with EIO.
  ASSERT_TRUE(testing_support::MakeSymlink("/proc/self/mem", dir.Join("ZIBBA.SYS")));
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + " * Can't read \"ZIBBA.SYS\"!\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"ZIBBA.SYS"});
}

TEST(SetupEndToEnd, SystemFileThatCannotBeWritten) {
  TempDir dir;
  RunOptions options;
  options.file_size_limit = 500;
  SKIP_WHERE_UNSUPPORTED(testing_support::Unsupported(options));
  const RunResult result = RunSetup(dir, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + kMaking + kNoStartup + " * Can't write \"ZIBBA.SYS\"!\r\n");
  // A new system file gets its name only when whole: nothing is left.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(SetupEndToEnd, ReadOnlySystemFileIsNeverEmptied) {
  const std::optional<testing_support::UserId> user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !user) GTEST_SKIP() << "no user to run as";
  TempDir dir;
  const std::vector<unsigned char> old = Filled(500, 0x42);
  dir.Write("ZIBBA.SYS", old);
  if (user) testing_support::GiveTo(dir, *user);
  testing_support::MakeReadOnly(dir.Join("ZIBBA.SYS"));
  if (!user && !testing_support::WritesFail(dir.Join("ZIBBA.SYS"))) {
    GTEST_SKIP() << "a read-only file can be written here (root under Wine)";
  }
  RunOptions options;
  options.user = user;
  const RunResult result = RunSetup(dir, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + kMaking + " * Can't create it!\r\n");
  ExpectFiles(dir, {{"ZIBBA.SYS", old}});
}

TEST(SetupEndToEnd, DirectoryThatCannotBeWritten) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("directories without write permission"));
  const std::optional<testing_support::UserId> user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !user) GTEST_SKIP() << "no user to run as";
  RunOptions options;
  options.user = user;
  {
    // No system file can be made: nothing else happens.
    TempDir dir;
    dir.Write("VOK.SET", "node 1\n");
    if (user) testing_support::GiveTo(dir, *user);
    testing_support::MakeReadOnly(dir.Path());
    const RunResult result = RunSetup(dir, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, kBanner + kMaking + " * Can't create it!\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
  }
  {
    // A writable system file, but no data file can be made.
    TempDir dir;
    dir.Write("ZIBBA.SYS", DefaultSystemImage());
    if (user) testing_support::GiveTo(dir, *user);
    testing_support::MakeReadOnly(dir.Path());
    const RunResult result = RunSetup(dir, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, kBanner + kNoStartup +
                                 "Creating file ZIBBA.IDX\r\nCreation error!\r\n"
                                 "Creating file ZIBBA.DAT\r\nCreation error!\r\n"
                                 "Creating file ZIBBA.CLR\r\nCreation error!\r\n");
    ExpectFiles(dir, {{"ZIBBA.SYS", DefaultSystemImage()}});
  }
}

TEST(SetupEndToEnd, DataFilesPresentUnderAnotherCase) {
  TempDir dir;
  dir.Write("zibba.idx", "i");
  dir.Write("Zibba.Clr", "c");
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + kMaking + kNoStartup + kExisting);
  ExpectFiles(
      dir,
      {{"ZIBBA.SYS", DefaultSystemImage()}, {"zibba.idx", Bytes("i")}, {"Zibba.Clr", Bytes("c")}});
}

TEST(SetupEndToEnd, UnopenableIndexCountsAsPresent) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("dangling symbolic links"));
  TempDir dir;
  testing_support::MakeDirectory(dir.Join("ZIBBA.IDX"));
  ASSERT_TRUE(testing_support::MakeSymlink("missing-target", dir.Join("zibba.clr")));
  const RunResult result = RunSetup(dir);
  // Nothing is made over them, and the run fails: the board has no index or
  // caller file that it can use.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + kMaking + kNoStartup + kExisting);
  EXPECT_EQ(result.error_output,
            "ZIBBA.IDX is a directory, not a file: the board cannot use it, and vok-setup makes "
            "no message base while it is there; move it away\n"
            "zibba.clr is not a regular file (a FIFO, a device, a socket or a link to nothing): "
            "the board cannot use it, and vok-setup makes no caller file while it is there; move "
            "it away\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"ZIBBA.IDX", "ZIBBA.SYS", "zibba.clr"}));
}

TEST(SetupEndToEnd, MissingIndexRemakesThePresentDataFile) {
  TempDir dir;
  dir.Write("zibba.dat", Filled(300000, 'x'));
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + kMaking + kNoStartup + kCreating);
  Files expected = DefaultBoard();
  expected["zibba.dat"] = expected["ZIBBA.DAT"];
  expected.erase("ZIBBA.DAT");
  ExpectFiles(dir, expected);
}

TEST(SetupEndToEnd, SizesFromTheStartupFile) {
  struct Case {
    const char* startup;
    std::size_t index, data, callers;
  };
  const Case cases[] = {
      {"message-t 1\nmessage-s 1025\ncallers 8\n", 120, 1025, 1120},
      {"message-t 2\nmessage-s 1024\ncallers 0\n", 240, 2048, 0},
      {"message-t 65535\nmessage-s 1\ncallers 65535\n", 65535u * 120, 65535, 65535u * 140},
      {"message-t 0\n", 0, 0, 14000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup);
    TempDir dir;
    dir.Write("VOK.SET", c.startup);
    const RunResult result = RunSetup(dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, kBanner + kMaking + kCreating);
    const Files files = dir.Files();
    ASSERT_EQ(files.size(), 5u);
    EXPECT_TRUE(files.at("ZIBBA.IDX") == Filled(c.index, 0));
    EXPECT_TRUE(files.at("ZIBBA.DAT") == Filled(c.data, 26));
    EXPECT_TRUE(files.at("ZIBBA.CLR") == Filled(c.callers, 0));
  }
}

TEST(SetupEndToEnd, DataFileThatCannotBeCreated) {
  TempDir dir;
  testing_support::MakeDirectory(dir.Join("ZIBBA.DAT"));
  const RunResult result = RunSetup(dir);
  // The run goes on with the caller file, and ends with 1: the board has no
  // message base.
  EXPECT_EQ(result.exit_code, 1);
  // The index without its data file would pass for a message base: it goes.
  EXPECT_EQ(result.output,
            OutputWithDataFileFault("Creation error!\r\nZIBBA.IDX removed again\r\n"));
  Files expected = DefaultBoard();
  expected.erase("ZIBBA.DAT");
  expected.erase("ZIBBA.IDX");
  ExpectFiles(dir, expected);
}

TEST(SetupEndToEnd, DiskFullAtAFileSizeLimit) {
  TempDir dir;
  RunOptions options;
  options.file_size_limit = 50000;
  SKIP_WHERE_UNSUPPORTED(testing_support::Unsupported(options));
  const RunResult result = RunSetup(dir, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, OutputWithDataFileFault("Disk full!\r\n"));
  Files expected = DefaultBoard();
  expected["ZIBBA.DAT"] = Filled(50000, 26);
  ExpectFiles(dir, expected);

  // The partly written message base counts as present from then on.
  const RunResult again = RunSetup(dir);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.output, kBanner + kNoStartup + kExisting);
  ExpectFiles(dir, expected);
}

// A device is no board file: a data file that names one cannot be made.
TEST(SetupEndToEnd, DataFileThatIsADevice) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("/dev/full"));
  TempDir dir;
  ASSERT_TRUE(testing_support::MakeSymlink("/dev/full", dir.Join("ZIBBA.DAT")));
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output,
            OutputWithDataFileFault("Creation error!\r\nZIBBA.IDX removed again\r\n"));
  Files expected = DefaultBoard();
  expected.erase("ZIBBA.DAT");
  expected.erase("ZIBBA.IDX");
  ExpectFiles(dir, expected);
}

TEST(SetupEndToEnd, StandardOutputThatFails) {
  // Enough bad lines that their reports would outgrow the system record if
  // they went anywhere but standard output.
  std::string startup = "* hello\nnode 5\nevent 99 1 A\ntopic news Area news\n";
  for (int i = 0; i < 40; ++i) startup += "bogus " + std::to_string(i) + "\n";
  TempDir reference;
  reference.Write("VOK.SET", startup);
  const RunResult normal = RunSetup(reference);
  ASSERT_EQ(normal.exit_code, 0);
  for (const StdoutMode mode :
       {StdoutMode::kDevFull, StdoutMode::kClosed, StdoutMode::kBrokenPipe}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempDir dir;
    dir.Write("VOK.SET", startup);
    RunOptions options;
    options.stdout_mode = mode;
    if (!testing_support::Unsupported(options).empty()) continue;
    const RunResult result = RunSetup(dir, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    ExpectFiles(dir, reference.Files());
  }
}

// Every keyword once, worked out byte for byte from the record layout.
TEST(SetupEndToEnd, EveryKeywordLandsAtItsOffset) {
  TempDir dir;
  dir.Write("VOK.SET",
            "zone 2\nnet 104\nnode 5\ntime-limit 45\nk-limit 200\ncallers 3\r\n"
            "message-total 4\nmessage-size 1025\nmax-baud 2400\ncd-bit 64\nio-port 1\n"
            "dial-tries 5\nconnect-time 30\nmodem-string atz e0 ; reset\nfile-prefix Board\n"
            "topic general General discussion\ntopic tech Computers and modems\n"
            "event 2:30 60 A o\nevent 12:00 15 b\nevent 25 1 A ; rejected\n");
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + kMaking +
                               "Hour must be 0 to 23 in file VOK.SET at line 20\r\n"
                               "  \"event 25 1 A\"\r\n" +
                               kCreating);

  std::vector<unsigned char> image = DefaultSystemImage();
  const std::pair<std::size_t, std::uint16_t> words[] = {
      {8, 2},     {10, 104},   {12, 5},   {14, 45}, {16, 200}, {22, 3},  {24, 4},
      {26, 1025}, {540, 2400}, {622, 64}, {624, 1}, {626, 5},  {628, 30}};
  for (const auto& [offset, value] : words) PutWord(image, offset, value);
  const auto put = [&image](std::size_t offset, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  put(542, std::string("ATZ E0\0"
                       "0M0S0=0\0",
                       15));  // the default's tail stays
  put(840, std::string("board\0", 6));
  put(28, std::string("general\0General discussion\0\0\0\0\0\0", 32));
  put(60, std::string("tech\0\0\0\0Computers and modems\0\0\0\0", 32));
  put(630, std::string("\x01"
                       "A\x02\x1E\x3C\x00",
                       6));
  put(636, std::string("\x00"
                       "B\x0C\x00\x0F\x00",
                       6));
  // The rejected last event line leaves nothing in the slot after them.

  const Files files = dir.Files();
  EXPECT_TRUE(files.at("ZIBBA.SYS") == image) << DescribeDifference(image, files.at("ZIBBA.SYS"));
  EXPECT_TRUE(files.at("ZIBBA.IDX") == Filled(480, 0));
  EXPECT_TRUE(files.at("ZIBBA.DAT") == Filled(4100, 26));
  EXPECT_TRUE(files.at("ZIBBA.CLR") == Filled(420, 0));
}

TEST(SetupEndToEnd, ExampleStartupFileIsReadWithoutErrors) {
  TempDir dir;
  dir.Write("VOK.SET", TempDir::ReadPath(EXAMPLE_STARTUP_FILE));
  const RunResult result = RunSetup(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output.find(" at line "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(kCreating), std::string::npos) << result.output;
}

// Real signals at moments spread over runs that make a message base of
// 32 MiB: an interrupt (SIGINT, SIGTERM, SIGHUP in turn) ends a run by its
// signal, with the files of the step in hand removed and named, or none; a
// kill leaves them for the next run to clean up. One more run then leaves
// exactly the undisturbed board, with no file of its own left over.
TEST(SetupEndToEnd, StoppedRunsAreFinishedByTheNextRun) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("signals to send to a program"));
  const std::string startup = "message-total 2048\nmessage-size 16384\ncallers 20000\n";
  TempDir reference;
  reference.Write("VOK.SET", startup);
  std::chrono::microseconds took{};
  const RunResult whole = testing_support::RunTimed(SETUP_PROGRAM, reference.Path(), {}, &took);
  ASSERT_EQ(whole.exit_code, 0);
  const long undisturbed = static_cast<long>(took.count());
  // An interrupted run says what the undisturbed run says up to where it
  // stopped, then, where that was within a step, one of these lines; a run
  // stopped before or between the steps says nothing more.
  const std::string said[] = {"Interrupted: ZIBBA.IDX removed\r\n",
                              "Interrupted: ZIBBA.IDX and ZIBBA.DAT removed\r\n",
                              "Interrupted: ZIBBA.CLR removed\r\n"};
  const struct {
    const char* name;
    std::vector<int> signals;
  } cases[] = {{"interrupted", testing_support::InterruptSignals()},
               {"killed", {testing_support::KillSignal()}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool killed = c.signals.front() == testing_support::KillSignal();
    int ended_by_signal = 0;
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      TempDir dir;
      dir.Write("VOK.SET", startup);
      const int signal = c.signals[static_cast<std::size_t>(i) % c.signals.size()];
      Child child(SETUP_PROGRAM, dir.Path());
      std::this_thread::sleep_for(std::chrono::microseconds(undisturbed * i / 11));
      child.Signal(signal);
      const RunResult cut = child.Wait();
      if (cut.signal != 0) {
        ++ended_by_signal;
        EXPECT_EQ(cut.signal, signal);
        const std::string& out = cut.output;
        bool known = killed || whole.output.starts_with(out);
        for (const std::string& line : said) {
          known |= out.ends_with(line) &&
                   whole.output.starts_with(out.substr(0, out.size() - line.size()));
        }
        EXPECT_TRUE(known) << out;
      } else {
        EXPECT_EQ(cut.exit_code, 0);
      }
      const RunResult rerun = RunSetup(dir);
      EXPECT_EQ(rerun.exit_code, 0);
      std::string difference;
      EXPECT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
    }
    EXPECT_GT(ended_by_signal, 0);
  }
}

// A kill at each system call of a run in turn, as strace makes it, on a new
// board and on one with a system file, a data file and the journal of a
// conversion but no index: one more run gives exactly the undisturbed board.
TEST(SetupEndToEnd, KilledAtEachSystemCall) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    const auto board = [existing](const TempDir& dir) {
      dir.Write("VOK.SET", "node 5\nmessage-total 3\nmessage-size 1500\ncallers 2\n");
      if (existing) {
        dir.Write("ZIBBA.SYS", Filled(1000, 0x42));
        dir.Write("zibba.dat", Filled(7000, 1));
        dir.Write("idxconv.jnl", Filled(70, 3));
      }
    };
    TempDir reference;
    board(reference);
    ASSERT_EQ(RunSetup(reference).exit_code, 0);
    TempDir probe;
    board(probe);
    const auto calls = testing_support::SystemCalls(SETUP_PROGRAM, probe);
    std::string difference;
    ASSERT_TRUE(TempDir::SameContents(reference, probe, &difference)) << difference;
    ASSERT_GT(calls.size(), 50u);
    for (const auto& [call, nth] : calls) {
      SCOPED_TRACE(testing::Message() << call << " " << nth);
      TempDir dir;
      board(dir);
      testing_support::RunKilledAt(SETUP_PROGRAM, dir, call, nth);
      const RunResult rerun = RunSetup(dir);
      EXPECT_EQ(rerun.exit_code, 0);
      ASSERT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
    }
  }
}

// Where the directory cannot rename without replacing (renameat2 refused
// with EINVAL or ENOSYS), the new system file gets its name by a second link
// and the old name removed; where it takes no links either, by a plain
// renaming after the look-up made under the directory's lock. Each way the
// board is exactly an undisturbed run's.
TEST(SetupEndToEnd, NewSystemFileNamedWhereRenamingCannotRefuseToReplace) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  const std::string startup = "node 5\nmessage-total 3\n";
  TempDir reference;
  reference.Write("VOK.SET", startup);
  const RunResult undisturbed = RunSetup(reference);
  ASSERT_EQ(undisturbed.exit_code, 0);
  // The calls name entries through the directory (here the current one).
  const std::string link = "linkat(AT_FDCWD, \"ZIBBASYS.NEW\", AT_FDCWD, \"ZIBBA.SYS\", 0)";
  const std::string unlink = "unlinkat(AT_FDCWD, \"ZIBBASYS.NEW\", 0)";
  const std::string rename = "renameat(AT_FDCWD, \"ZIBBASYS.NEW\", AT_FDCWD, \"ZIBBA.SYS\")";
  const struct {
    std::vector<std::string> injected;
    std::vector<std::string> named_by;  // the calls that gave the name, as strace shows them
  } cases[] = {
      {{"renameat2:error=EINVAL"}, {link, unlink}},
      {{"renameat2:error=ENOSYS"}, {link, unlink}},
      {{"renameat2:error=ENOSYS", "link,linkat:error=EPERM"}, {rename}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.injected));
    TempDir dir;
    dir.Write("VOK.SET", startup);
    TempDir scratch;
    RunOptions options;
    options.tracer = {"strace", "-qq",
                      "-o",     scratch.Join("calls"),
                      "-e",     "trace=renameat2,link,linkat,rename,renameat,unlink,unlinkat"};
    for (const std::string& fault : c.injected) {
      options.tracer.insert(options.tracer.end(), {"-e", "inject=" + fault});
    }
    const RunResult result = RunSetup(dir, options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, undisturbed.output);
    const std::vector<unsigned char> log = TempDir::ReadPath(scratch.Join("calls"));
    const std::string calls(log.begin(), log.end());
    for (const std::string& call : c.named_by) {
      // "link(...)   = 0", padded to a column.
      const std::size_t at = calls.find("\n" + call);
      ASSERT_NE(at, std::string::npos) << call << "\n" << calls;
      const std::string line = calls.substr(at + 1, calls.find('\n', at + 1) - at - 1);
      EXPECT_TRUE(line.ends_with(" = 0")) << line;
    }
    std::string difference;
    EXPECT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
  }
}

// Under `nohup` (SIGHUP ignored when the program starts) a closed terminal
// does not stop a run: SIGHUP stays ignored, the run makes every file.
TEST(SetupEndToEnd, AHangupIgnoredAtTheStartStaysIgnored) {
  RunOptions options;
  options.ignored_signals = {testing_support::HangupSignal()};
  options.stderr_mode = StderrMode::kTerminal;
  SKIP_WHERE_UNSUPPORTED(testing_support::Unsupported(options));
  const std::string startup = "message-total 2000\nmessage-size 16384\n";  // 31 MiB
  TempDir reference;
  reference.Write("VOK.SET", startup);
  ASSERT_EQ(RunSetup(reference).exit_code, 0);
  TempDir dir;
  dir.Write("VOK.SET", startup);
  Child child(SETUP_PROGRAM, dir.Path(), options);
  child.AwaitErrorOutput();  // the progress line: the data file is being made
  child.Signal(testing_support::HangupSignal());
  const RunResult result = child.Wait();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 0);
  std::string difference;
  EXPECT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
}

TEST(SetupEndToEnd, ProgressOfALargeFileOnATerminalOnly) {
  const std::string startup = "message-total 1100\nmessage-size 16384\n";  // 17.6 MiB
  TempDir plain;
  plain.Write("VOK.SET", startup);
  const RunResult quiet = RunSetup(plain);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.error_output, "");

  TempDir dir;
  dir.Write("VOK.SET", startup);
  RunOptions options;
  options.stderr_mode = StderrMode::kTerminal;
  SKIP_WHERE_UNSUPPORTED(testing_support::Unsupported(options));
  const RunResult shown = RunSetup(dir, options);
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.output, quiet.output);
  // The line counts up in place and is erased at the end; the terminal turns
  // each LF into CR LF, but no line end is written at all.
  const std::string& err = shown.error_output;
  EXPECT_EQ(err.rfind("\rZIBBA.DAT   0%", 0), 0u) << err;
  EXPECT_NE(err.find("\rZIBBA.DAT  50%"), std::string::npos);
  EXPECT_TRUE(err.ends_with("\rZIBBA.DAT 100%\r              \r")) << err;
  EXPECT_EQ(err.find('\n'), std::string::npos);
  std::string difference;
  EXPECT_TRUE(TempDir::SameContents(plain, dir, &difference)) << difference;
}

const std::string kWaiting = "waiting for another run in this directory to finish\n";

// Two runs started together in one directory take turns: one makes the
// board, the other finds it made, and the files are those of one run. Every
// other pair starts behind the test's own hold of the directory and is let go
// once both wait, so that they meet at the lock however the system schedules
// their starts (a slow start, under an emulator, can keep a free pair apart).
TEST(SetupEndToEnd, RunsStartedTogetherTakeTurns) {
  const std::string startup = "message-total 512\nmessage-size 16384\n";  // 8 MiB
  TempDir once;
  once.Write("VOK.SET", startup);
  const RunResult making = RunSetup(once);
  const RunResult made = RunSetup(once);
  ASSERT_NE(making.output, made.output);
  int waited = 0;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    TempDir dir;
    dir.Write("VOK.SET", startup);
    const bool held = i % 2 == 1;
    std::optional<testing_support::DirectoryLock> hold;
    if (held) {
      hold.emplace(dir, true);
      ASSERT_TRUE(hold->Held());
    }
    Child a(SETUP_PROGRAM, dir.Path());
    Child b(SETUP_PROGRAM, dir.Path());
    if (held) {
      a.AwaitErrorOutput();
      b.AwaitErrorOutput();
      hold->Release();
    }
    const auto [first, second] = WaitBoth(a, b);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_TRUE((first.output == making.output && second.output == made.output) ||
                (first.output == made.output && second.output == making.output));
    for (const RunResult* r : {&first, &second}) {
      EXPECT_TRUE(r->error_output.empty() || r->error_output == kWaiting) << r->error_output;
      if (held) {
        EXPECT_EQ(r->error_output, kWaiting);
      }
      waited += r->error_output == kWaiting;
    }
    std::string difference;
    ASSERT_TRUE(TempDir::SameContents(once, dir, &difference)) << difference;
  }
  EXPECT_GT(waited, 0);
}

// Another holder of the directory's lock, shared or exclusive, makes a run
// wait before it touches anything; released, the run goes on as usual.
TEST(SetupEndToEnd, WaitsWhileAnotherHoldsTheDirectory) {
  TempDir plain;
  plain.Write("VOK.SET", "node 5\n");
  const RunResult undisturbed = RunSetup(plain);
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    TempDir dir;
    dir.Write("VOK.SET", "node 5\n");
    testing_support::DirectoryLock lock(dir, exclusive);
    ASSERT_TRUE(lock.Held());
    Child child(SETUP_PROGRAM, dir.Path());
    child.AwaitErrorOutput();
    EXPECT_EQ(child.ErrorOutput(), kWaiting);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(child.Poll());  // still waiting
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
    lock.Release();
    const RunResult result = child.Wait();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, undisturbed.output);
    EXPECT_EQ(result.error_output, kWaiting);
    std::string difference;
    EXPECT_TRUE(TempDir::SameContents(plain, dir, &difference)) << difference;
  }
}

// Interrupted while it waits, a run ends by the signal with nothing done.
// A dry run on each board prints what the run that follows prints and ends
// as it ends, says on standard error what that run changes, and changes
// nothing itself.
TEST(SetupEndToEnd, DryRunForetellsTheRunAndChangesNothing) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& dir);
    bool other_user;     // run as an unprivileged user
    std::uint64_t disk;  // bytes of a disk of its own; 0: the test's own
    int exit_code;
    std::string actions;
  };
  const Case cases[] = {
      {"an empty directory", [](const TempDir&) {}, false, 0, 0, kDryRunOfEmptyBoard},
      {"a board whose startup file changed",
       [](const TempDir& d) {
         ASSERT_EQ(RunSetup(d).exit_code, 0);
         d.Write("VOK.SET", "node 7\n");
       },
       false, 0, 0, "would write bytes 0 to 919 of ZIBBA.SYS\n"},
      {"no index, messages in ZIBBA.DAT and the journal of the index that is gone",
       [](const TempDir& d) {
         ASSERT_EQ(RunSetup(d).exit_code, 0);
         std::filesystem::remove(d.Join("ZIBBA.IDX"));
         d.Write("ZIBBA.DAT", "Hello");
         d.Write("IDXCONV.JNL", "journal");
       },
       false, 0, 0,
       "would write bytes 0 to 919 of ZIBBA.SYS\n"
       "would remove IDXCONV.JNL\n"
       "would make SETUP.NEW, 46 bytes\n"
       "would make ZIBBA.IDX, 6000 bytes of 0x00\n"
       "would make ZIBBA.DAT anew, 102400 bytes of 0x1A\n"
       "would remove SETUP.NEW\n"},
      {"what a killed run left: a new system file, a note and its unfinished file",
       [](const TempDir& d) {
         ASSERT_EQ(RunSetup(d).exit_code, 0);
         d.Write("ZIBBASYS.NEW", Filled(920, 0));
         d.Write("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
         d.Write("ZIBBA.CLR", Filled(1400, 0));
       },
       false, 0, 0,
       "would remove ZIBBASYS.NEW\n"
       "would remove ZIBBA.CLR\n"
       "would remove SETUP.NEW\n"
       "would write bytes 0 to 919 of ZIBBA.SYS\n"
       "would make SETUP.NEW, 27 bytes\n"
       "would make ZIBBA.CLR, 14000 bytes of 0x00\n"
       "would remove SETUP.NEW\n"},
      {"a ZIBBA.SYS that the user may not write",
       [](const TempDir& d) {
         ASSERT_EQ(RunSetup(d).exit_code, 0);
         testing_support::MakeReadOnly(d.Join("ZIBBA.SYS"));
       },
       true, 0, 1, ""},
      {"a new board on a disk too small for its message data", [](const TempDir&) {}, false,
       64 * 1024, 1,
       "would make ZIBBASYS.NEW, 920 bytes\n"
       "would rename ZIBBASYS.NEW to ZIBBA.SYS\n"
       "would make SETUP.NEW, 41 bytes\n"
       "would make ZIBBA.IDX, 6000 bytes of 0x00\n"
       "would make ZIBBA.DAT, 45056 bytes of 0x1A\n"
       "would remove SETUP.NEW\n"
       "would make SETUP.NEW, 27 bytes\n"
       "would make ZIBBA.CLR, 0 bytes\n"
       "would remove SETUP.NEW\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::optional<testing_support::SmallDisk> disk;
    if (c.disk != 0) {
      disk.emplace(dir, c.disk);
      if (!disk->Mounted()) continue;  // no disk of its own to be had here
    }
    RunOptions options;
    if (c.other_user) {
      if (!testing_support::PosixOnly("read-only files for another user").empty()) continue;
      options.user = testing_support::UnprivilegedUser();
      if (testing_support::RunningAsRoot() && !options.user) continue;  // no user to run as
    }
    dir.Write("VOK.SET", "node 5\n");
    c.prepare(dir);
    if (options.user) testing_support::GiveTo(dir, *options.user);
    const Files files = dir.Files();

    options.args = {"--dry-run"};
    const RunResult dry = RunSetup(dir, options);
    EXPECT_EQ(dry.error_output, c.actions);
    ExpectFiles(dir, files);
    options.args = {};
    const RunResult real = RunSetup(dir, options);
    EXPECT_EQ(dry.output, real.output);
    EXPECT_EQ(dry.exit_code, c.exit_code);
    EXPECT_EQ(real.exit_code, c.exit_code);
  }
}

TEST(SetupEndToEnd, InterruptedWhileWaiting) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("signals to send to a program"));
  TempDir dir;
  dir.Write("VOK.SET", "node 5\n");
  testing_support::DirectoryLock lock(dir, true);
  ASSERT_TRUE(lock.Held());
  Child child(SETUP_PROGRAM, dir.Path());
  child.AwaitErrorOutput();
  child.Signal(SIGINT);
  const RunResult result = child.Wait();
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
}

}  // namespace
