// `vok-config check --fix` and `vok-config format` end to end: the startup
// file after the run, byte for byte, what is left on standard output, the
// exit code, the record that setup then compiles, and what a kill at any of
// the run's system calls leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using common::InTheWay;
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
            "vok-config: cannot write VOK.SET: " + InTheWay("VOKSET.NEW") + "; it is as it was\n");
  EXPECT_EQ(TextOf(dir.Read("VOK.SET")), kMistakes);
}

// The startup file of a board whose fixes and formatting would change it.
const char kUnformatted[] = "node 5 6\nnet=104\nzone   2\n";

// An entry of the new file's name, in any case, is never written through
// nor removed: check --fix and format change nothing, say what is in the
// way, and exit 2; check then says what to do with it.
TEST(CheckFixEndToEnd, AnEntryOfTheNewFilesNameStopsTheRunBeforeItsFirstChange) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic links and twins"));
  const struct {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string entry;  // as standard error names it
    std::string check;  // what check says of it
  } boards[] = {
      {"a link to the system file",
       [](const TempDir& dir) {
         dir.Write("ZIBBA.SYS", std::string(920, '\x01'));
         testing_support::MakeSymlink("ZIBBA.SYS", dir.Join("VOKSET.NEW"));
       },
       "VOKSET.NEW", "VOKSET.NEW: error: VOKSET.NEW is a symbolic link to ZIBBA.SYS"},
      {"a link to a file of the user's",
       [](const TempDir& dir) {
         dir.Write("notes.txt", "the operator's notes\n");
         testing_support::MakeSymlink("notes.txt", dir.Join("VOKSET.NEW"));
       },
       "VOKSET.NEW", "VOKSET.NEW: warning: left by a check --fix or format"},
      {"a link to nothing",
       [](const TempDir& dir) { testing_support::MakeSymlink("made.txt", dir.Join("VOKSET.NEW")); },
       "VOKSET.NEW", "VOKSET.NEW: warning: not a regular file"},
      {"a twin", [](const TempDir& dir) { dir.Write("vokset.new", "the operator's own\n"); },
       "vokset.new", "vokset.new: warning: left by a check --fix or format"},
      {"a directory",
       [](const TempDir& dir) { testing_support::MakeDirectory(dir.Join("VOKSET.NEW")); },
       "VOKSET.NEW", "VOKSET.NEW: warning: a directory, not a file"},
  };
  for (const auto& board : boards) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "--fix"}, std::vector<std::string>{"format"}}) {
      SCOPED_TRACE(board.name + (" " + args.back()));
      TempDir dir;
      dir.Write("VOK.SET", kUnformatted);
      board.make(dir);
      const std::map<std::string, std::string> before = dir.Entries();
      const RunResult refused = RunConfig(dir, args);
      EXPECT_EQ(refused.exit_code, 2);
      EXPECT_EQ(refused.output, "");
      if (board.check.find(": error: ") != std::string::npos) {
        EXPECT_EQ(refused.error_output,
                  "vok-config: cannot write VOK.SET: VOKSET.NEW is a symbolic link to ZIBBA.SYS: "
                  "two of the board's files would be one; make VOKSET.NEW a file of its own (a "
                  "copy), or move it away; it is as it was\n");
      } else {
        EXPECT_EQ(refused.error_output, "vok-config: cannot write VOK.SET: " +
                                            InTheWay(board.entry) + "; it is as it was\n");
      }
      EXPECT_EQ(dir.Entries(), before);
      const RunResult check = RunConfig(dir, {"check"});
      EXPECT_NE(("\n" + check.output).find("\n" + board.check), std::string::npos) << check.output;
      EXPECT_EQ(dir.Entries(), before);
    }
  }
}

// Where two of the board's names are one file, check --fix and format
// change nothing, as setup and idxconv do, and say so.
TEST(CheckFixEndToEnd, LinkedBoardNamesStopTheRunBeforeItsFirstChange) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic and hard links"));
  const struct {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string how;
    std::string entry;  // the name to make a file of its own
  } boards[] = {
      {"the startup file a link to the system file",
       [](const TempDir& dir) {
         dir.Write("ZIBBA.SYS", kUnformatted);
         testing_support::MakeSymlink("ZIBBA.SYS", dir.Join("VOK.SET"));
       },
       "VOK.SET is a symbolic link to ZIBBA.SYS", "VOK.SET"},
      {"the system file a link to the startup file",
       [](const TempDir& dir) {
         dir.Write("VOK.SET", kUnformatted);
         testing_support::MakeSymlink("VOK.SET", dir.Join("ZIBBA.SYS"));
       },
       "ZIBBA.SYS is a symbolic link to VOK.SET", "ZIBBA.SYS"},
      {"the startup file a hard link to the caller file",
       [](const TempDir& dir) {
         dir.Write("VOK.SET", kUnformatted);
         fs::create_hard_link(dir.Join("VOK.SET"), dir.Join("ZIBBA.CLR"));
       },
       "ZIBBA.CLR and VOK.SET are hard links to one file", "ZIBBA.CLR"},
      {"the new file's name a hard link to the startup file",
       [](const TempDir& dir) {
         dir.Write("VOK.SET", kUnformatted);
         fs::create_hard_link(dir.Join("VOK.SET"), dir.Join("VOKSET.NEW"));
       },
       "VOKSET.NEW and VOK.SET are hard links to one file", "VOKSET.NEW"},
  };
  for (const auto& board : boards) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "--fix"}, std::vector<std::string>{"format"}}) {
      SCOPED_TRACE(board.name + (" " + args.back()));
      TempDir dir;
      board.make(dir);
      const std::map<std::string, std::string> before = dir.Entries();
      const RunResult refused = RunConfig(dir, args);
      EXPECT_EQ(refused.exit_code, 2);
      EXPECT_EQ(refused.output, "");
      EXPECT_EQ(refused.error_output, "vok-config: cannot write VOK.SET: " + board.how +
                                          ": two of the board's files would be one; make " +
                                          board.entry +
                                          " a file of its own (a copy), or move it away; it is as "
                                          "it was\n");
      EXPECT_EQ(dir.Entries(), before);
    }
  }
}

// Beside the file that a link leads to, an entry of the new file's name
// stops the run too, named by its path.
TEST(CheckFixEndToEnd, AnEntryBesideALinksTargetStopsTheRun) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic links"));
  for (const char* in_the_way : {"VOKSET.NEW", "vokset.new"}) {
    SCOPED_TRACE(in_the_way);
    TempDir dir;
    TempDir elsewhere;
    elsewhere.Write("startup.txt", kMistakes);
    elsewhere.Write("notes.txt", "the operator's notes\n");
    testing_support::MakeSymlink("notes.txt", elsewhere.Join(in_the_way));
    testing_support::MakeSymlink(elsewhere.Join("startup.txt"), dir.Join("VOK.SET"));
    const std::map<std::string, std::string> before = elsewhere.Entries();
    const RunResult refused = RunConfig(dir, {"check", "--fix"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.error_output,
              "vok-config: cannot write VOK.SET: " + InTheWay(elsewhere.Join(in_the_way)) +
                  "; it is as it was\n");
    EXPECT_EQ(elsewhere.Entries(), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
  }
}

// With twins VOK.SET and vok.set, the file rewritten is the one setup
// reads, the first in byte order; the twin keeps every byte.
TEST(CheckFixEndToEnd, RewritesTheFileSetupReadsAndLeavesItsTwin) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("names that differ only in case"));
  const std::string twin = "nod 3\nnet=104\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "--fix"}, std::vector<std::string>{"format"}}) {
    SCOPED_TRACE(args.back());
    TempDir dir;
    dir.Write("VOK.SET", kUnformatted);
    dir.Write("vok.set", twin);
    const RunResult run = RunConfig(dir, args);
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
    EXPECT_EQ(run.error_output, args.size() == 2 ? "vok-config: VOK.SET: 2 fixes made\n"
                                                 : "vok-config: VOK.SET formatted\n");
    EXPECT_EQ(TextOf(dir.Read("VOK.SET")),
              args.size() == 2 ? "node 5\nnet 104\nzone   2\n" : "node 5 6\nnet=104\nzone 2\n");
    EXPECT_EQ(TextOf(dir.Read("vok.set")), twin);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"VOK.SET", "vok.set"}));
  }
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

// The new file keeps the old one's owner: root's fixes leave the
// operator's file the operator's; a user who cannot give the new file its
// owner leaves the old one as it is.
TEST(CheckFixEndToEnd, KeepsTheOwnerOrLeavesTheFile) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("owners"));
  const std::optional<testing_support::UserId> user = testing_support::UnprivilegedUser();
  if (!user) GTEST_SKIP() << "needs root and a user to run as";
  {
    TempDir dir;
    dir.Write("VOK.SET", kMistakes);
    testing_support::GiveTo(dir, *user);
    EXPECT_EQ(RunConfig(dir, {"check", "--fix"}).error_output,
              "vok-config: VOK.SET: 4 fixes made\n");
    struct stat info;
    ASSERT_EQ(::stat(dir.Join("VOK.SET").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, *user);
    EXPECT_EQ(info.st_gid, *user);
  }
  // The directory the user's, the file root's, which any user may write.
  TempDir dir;
  testing_support::GiveTo(dir, *user);
  dir.Write("VOK.SET", kMistakes);
  fs::permissions(dir.Join("VOK.SET"), fs::perms::all);
  RunOptions options;
  options.user = user;
  options.args = {"check", "--fix"};
  const RunResult refused = RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.error_output, std::string("vok-config: cannot write VOK.SET: ") +
                                      common::kOwnerNotKept + "; it is as it was\n");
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
    // A VOKSET.NEW left is never taken for the run's own: the next run
    // stops, and check says what to do with it.
    if (fs::exists(fs::symlink_status(dir.Join("VOKSET.NEW")))) {
      const RunResult stopped = RunConfig(dir, args);
      EXPECT_EQ(stopped.exit_code, 2);
      EXPECT_EQ(stopped.error_output, "vok-config: cannot write VOK.SET: " +
                                          InTheWay("VOKSET.NEW") + "; it is as it was\n");
      EXPECT_EQ(TextOf(dir.Read("VOK.SET")), after);
      const RunResult check = RunConfig(dir, {"check"});
      EXPECT_NE(check.output.find("\nVOKSET.NEW: warning: left by a check --fix or format of "
                                  "vok-config's that was stopped"),
                std::string::npos)
          << check.output;
      fs::remove(dir.Join("VOKSET.NEW"));
    }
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

// A VOK.SET that cannot be read: each run that would rewrite it says why,
// and the entry stays.
TEST(FormatEndToEnd, AStartupFileThatCannotBeReadIsSaidWithItsCause) {
  TempDir dir;
  fs::create_directory(dir.Path() + "/VOK.SET");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check", "--fix"}, {"format"}, {"format", "--check"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult refused = RunConfig(dir, args);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.output, "");
    // The cause is the system's own (on Windows, its error code).
    const std::string said = "vok-config: VOK.SET cannot be read\nvok-config: opening VOK.SET: ";
    EXPECT_EQ(refused.error_output.substr(0, said.size()), said) << refused.error_output;
    EXPECT_GT(refused.error_output.size(), said.size() + 1);
    EXPECT_EQ(refused.error_output.find('\n', said.size()), refused.error_output.size() - 1);
  }
  EXPECT_TRUE(fs::is_directory(dir.Path() + "/VOK.SET"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"VOK.SET"});
}

}  // namespace
