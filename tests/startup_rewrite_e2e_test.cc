// `vok-config check --fix` and `vok-config format` end to end: the startup
// file after the run, byte for byte, what is left on standard output, the
// exit code, the record that setup then compiles, and what a kill at any of
// the run's system calls leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

RunResult RunConfig(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
}

std::string TextOf(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The startup file of a board, with mechanical findings and one guess.
const char kMistakes[] =
    "node 5 6\n"
    "net=104\n"
    "message-topics 5 ; the messages\r\n"
    "nod 3\n"
    "callers 70000\n";
const char kFixed[] =
    "node 5\n"
    "net 104\n"
    "message-total 5 ; the messages\r\n"
    "nod 3\n"
    "callers 4464\n";

TEST(CheckFixEndToEnd, MakesTheMechanicalFixesAndPrintsWhatIsLeft) {
  TempDir dir;
  dir.Write("VOK.SET", kMistakes);
  const RunResult fixed = RunConfig(dir, {"check", "--fix"});
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), kFixed);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
  EXPECT_EQ(fixed.error_output, "vok-config: VOK.SET: 4 fixes made\n");
  // What is left is what check finds in the file as it is now.
  const RunResult left = RunConfig(dir, {"check"});
  EXPECT_EQ(fixed.output, left.output);
  EXPECT_EQ(fixed.exit_code, 1);
  EXPECT_EQ(left.output.find("VOK.SET:4: error: Not a command: \"nod 3\"\n"), 0u) << left.output;
  // Nothing more to make: the file stays as it is, and so does its time.
  testing_support::AgeFile(dir.Join("VOK.SET"));
  const std::int64_t aged = testing_support::ModificationTime(dir.Join("VOK.SET"));
  const RunResult again = RunConfig(dir, {"check", "--fix"});
  EXPECT_EQ(again.output, left.output);
  EXPECT_EQ(testing_support::ModificationTime(dir.Join("VOK.SET")), aged);
}

TEST(CheckFixEndToEnd, WritesThroughALinkAndKeepsThePermissions) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic links"));
  TempDir dir;
  TempDir elsewhere;
  elsewhere.Write("startup.txt", kMistakes);
  fs::permissions(elsewhere.Join("startup.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(elsewhere.Join("startup.txt"), dir.Join("VOK.SET"));
  RunConfig(dir, {"check", "--fix"});
  EXPECT_TRUE(fs::is_symlink(dir.Join("VOK.SET")));
  EXPECT_EQ(TextOf(elsewhere.Read("startup.txt")), kFixed);
  EXPECT_EQ(elsewhere.Names(), std::vector<std::string>{"startup.txt"});
  EXPECT_EQ(fs::status(elsewhere.Join("startup.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(CheckFixEndToEnd, AFileThatCannotBeWrittenStaysAsItWas) {
  TempDir dir;
  dir.Write("VOK.SET", kMistakes);
  testing_support::MakeDirectory(dir.Join("VOKSET.NEW"));
  const RunResult refused = RunConfig(dir, {"check", "--fix"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.error_output,
            "vok-config: cannot write VOK.SET: a directory is in the way; it is as it was\n");
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), kMistakes);
}

// A read-only VOK.SET is not replaced, though its directory would let it.
TEST(CheckFixEndToEnd, AReadOnlyFileStaysAsItWas) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("read-only files for another user"));
  RunOptions options;
  options.user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !options.user) GTEST_SKIP() << "no user to run as";
  TempDir dir;
  dir.Write("VOK.SET", kMistakes);
  if (options.user) testing_support::GiveTo(dir, *options.user);
  testing_support::MakeReadOnly(dir.Join("VOK.SET"));
  options.args = {"check", "--fix"};
  const RunResult refused = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.error_output,
            "vok-config: cannot write VOK.SET: permission denied; it is as it was\n");
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), kMistakes);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
}

// A kill at any system call of the run leaves the old file or the new one,
// and a second run then leaves the board as an undisturbed run does.
TEST(CheckFixEndToEnd, AKillLeavesTheOldFileOrTheNew) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  const std::vector<std::string> args = {"check", "--fix"};
  TempDir reference;
  reference.Write("VOK.SET", kMistakes);
  const RunResult undisturbed = RunConfig(reference, args);
  TempDir probe;
  probe.Write("VOK.SET", kMistakes);
  const auto calls = testing_support::SystemCalls(VOK_CONFIG_PROGRAM, probe, args);
  ASSERT_GT(calls.size(), 20u);
  for (const auto& [call, nth] : calls) {
    SCOPED_TRACE(testing::Message() << call << " " << nth);
    TempDir dir;
    dir.Write("VOK.SET", kMistakes);
    testing_support::RunKilledAt(VOK_CONFIG_PROGRAM, dir, call, nth, args);
    const std::string after = TextOf(dir.Read("VOK.SET"));
    EXPECT_TRUE(after == kMistakes || after == kFixed) << after;
    const RunResult rerun = RunConfig(dir, args);
    EXPECT_EQ(rerun.output, undisturbed.output);
    std::string difference;
    EXPECT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
  }
}

TEST(FormatEndToEnd, AlignsTheValuesAndSetupCompilesTheSameRecord) {
  const std::string startup =
      "; the board\n"
      "* Reading it\n"
      "zone 2\n"
      "net\t104\n"
      "node   5   ; the node\r\n"
      "\n"
      "topic general General discussion\n"
      "topic tech Computers and modems\n"
      "event 2:30 60 A o\n"
      "event 12:00 15 B\n"
      "nod 5\n";
  const std::string formatted =
      "; the board\n"
      "* Reading it\n"
      "zone 2\n"
      "net  104\n"
      "node 5   ; the node\r\n"
      "\n"
      "topic general General discussion\n"
      "topic tech    Computers and modems\n"
      "event 2:30  60 A o\n"
      "event 12:00 15 B\n"
      "nod 5\n";
  TempDir original;
  original.Write("VOK.SET", startup);
  TempDir dir;
  dir.Write("VOK.SET", startup);

  const RunResult checked = RunConfig(dir, {"format", "--check"});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_EQ(checked.output, "");
  EXPECT_EQ(checked.error_output, "vok-config: VOK.SET would be formatted\n");
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), startup);

  const RunResult format = RunConfig(dir, {"format"});
  EXPECT_EQ(format.exit_code, 0);
  EXPECT_EQ(format.output, "");
  EXPECT_EQ(format.error_output, "vok-config: VOK.SET formatted\n");
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), formatted);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});

  const RunResult clean = RunConfig(dir, {"format", "--check"});
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(clean.error_output, "");

  // Setup prints the same and writes the same record.
  const RunResult setup_original = RunProgram(SETUP_PROGRAM, original.Path());
  const RunResult setup_formatted = RunProgram(SETUP_PROGRAM, dir.Path());
  EXPECT_EQ(setup_formatted.output, setup_original.output);
  EXPECT_EQ(dir.Read("ZIBBA.SYS"), original.Read("ZIBBA.SYS"));
}

TEST(FormatEndToEnd, RefusesWithoutAStartupFileAndFlagsOfOtherCommands) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"format"}, "vok-config: no VOK.SET in this directory\n"},
      {{"format", "--check"}, "vok-config: no VOK.SET in this directory\n"},
      {{"dump", "--fix"}, "vok-config: --fix is for check alone\n"},
      {{"check", "--check"}, "vok-config: --check is for format alone\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult refused = RunConfig(dir, c.args);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.error_output, c.error);
  }
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
