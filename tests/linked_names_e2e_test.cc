// End-to-end runs on boards where two of the board's names are one file: a
// symbolic link from each name to each other one (its target there, and not
// there yet), a hard link between each pair, and links between twins.
// setup, its dry run and idxconv print their banner and nothing after it,
// name both names and the link on standard error, exit 1 and change no byte
// of the board; check calls it an error, with the fix. A link to a file
// outside the directory stays allowed. And where what a stopped run leaves
// has a twin of the operator's, the twin keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

namespace fs = std::filesystem;

const std::string kBanner = "Vok configuration, version 2b, 25 Jan 88\r\n";
const std::string kIdxconvBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";

// The board's names, as setup, idxconv and vok-config spell them.
const char* const kNames[] = {"VOK.SET",   "ZIBBA.SYS",    "ZIBBA.IDX",   "ZIBBA.DAT", "ZIBBA.CLR",
                              "SETUP.NEW", "ZIBBASYS.NEW", "IDXCONV.JNL", "VOKSET.NEW"};

testing_support::RunOptions WithArgs(std::vector<std::string> args) {
  testing_support::RunOptions options;
  options.args = std::move(args);
  return options;
}

// A board in use: what setup made of a startup file of its own.
void MakeBoard(const TempDir& dir) {
  dir.Write("VOK.SET", "node 5\n");
  ASSERT_EQ(testing_support::RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
}

struct LinkedBoard {
  std::string name;
  // Makes the links on a board in use; false where they cannot be made.
  std::function<bool(const TempDir&)> make;
  // What the programs say of it: "ZIBBA.SYS is a symbolic link to VOK.SET".
  std::string how;
  std::string entry;  // the name to make a file of its own
};

std::vector<LinkedBoard> Boards() {
  std::vector<LinkedBoard> boards;
  for (const char* from : kNames) {
    for (const char* to : kNames) {
      if (std::string(from) == to) continue;
      for (const bool there : {true, false}) {
        boards.push_back({std::string(from) + " a link to " + to + (there ? "" : ", not there yet"),
                          [from, to, there](const TempDir& dir) {
                            fs::remove(dir.Join(from));
                            fs::remove(dir.Join(to));
                            if (there) dir.Write(to, std::string("the bytes of ") + to);
                            return testing_support::MakeSymlink(to, dir.Join(from));
                          },
                          std::string(from) + " is a symbolic link to " + to, from});
      }
    }
  }
  // Two names of one file: the later name of the board's table is the one
  // to make a file of its own.
  for (std::size_t a = 0; a < std::size(kNames); ++a) {
    for (std::size_t b = a + 1; b < std::size(kNames); ++b) {
      const char* first = kNames[a];
      const char* second = kNames[b];
      boards.push_back({std::string(first) + " and " + second + " hard links",
                        [first, second](const TempDir& dir) {
                          fs::remove(dir.Join(second));
                          if (!fs::exists(dir.Join(first))) dir.Write(first, "one file");
                          std::error_code error;
                          fs::create_hard_link(dir.Join(first), dir.Join(second), error);
                          return !error;
                        },
                        std::string(second) + " and " + first + " are hard links to one file",
                        second});
    }
  }
  // Twins, and a target spelled by its path, in another case.
  boards.push_back({"zibba.sys a link to ZIBBA.SYS",
                    [](const TempDir& dir) {
                      return testing_support::MakeSymlink("ZIBBA.SYS", dir.Join("zibba.sys"));
                    },
                    "zibba.sys is a symbolic link to ZIBBA.SYS", "zibba.sys"});
  boards.push_back({"Zibba.Clr a link to the directory's own zibba.idx, by its path",
                    [](const TempDir& dir) {
                      fs::remove(dir.Join("ZIBBA.CLR"));
                      return testing_support::MakeSymlink(dir.Join("zibba.idx"),
                                                          dir.Join("Zibba.Clr"));
                    },
                    "Zibba.Clr is a symbolic link to zibba.idx", "Zibba.Clr"});
  return boards;
}

TEST(LinkedNamesEndToEnd, TwoNamesOfOneFileStopEveryRunBeforeItsFirstChange) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("links among names that differ in case"));
  TempDir in_use;
  MakeBoard(in_use);
  for (const LinkedBoard& board : Boards()) {
    SCOPED_TRACE(board.name);
    TempDir dir;
    for (const auto& [name, bytes] : in_use.Files()) dir.Write(name, bytes);
    ASSERT_TRUE(board.make(dir));
    const std::map<std::string, std::string> before = dir.Entries();
    const std::string said = board.how + ": two of the board's files would be one, and ";
    const std::string fix =
        " changes nothing; make " + board.entry + " a file of its own (a copy), or move it away\n";

    const struct {
      const char* program;
      std::vector<std::string> args;
      std::string output;
      std::string error_output;
    } runs[] = {
        {SETUP_PROGRAM, {}, kBanner, said + "vok-setup" + fix},
        {SETUP_PROGRAM, {"-n"}, kBanner, ""},
        {IDXCONV_PROGRAM, {}, kIdxconvBanner, said + "vok-idxconv" + fix},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.program + std::string(run.args.empty() ? "" : " -n"));
      const RunResult result =
          testing_support::RunProgram(run.program, dir.Path(), WithArgs(run.args));
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.output, run.output);
      EXPECT_EQ(result.error_output, run.error_output);
      EXPECT_EQ(dir.Entries(), before);
    }
    const RunResult check =
        testing_support::RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), WithArgs({"check"}));
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_TRUE(check.output.starts_with(board.entry + ": error: " + said +
                                         "vok-setup and vok-idxconv change nothing; make " +
                                         board.entry +
                                         " a file of its own (a copy), or move it "
                                         "away\n"))
        << check.output;
    const RunResult json = testing_support::RunProgram(VOK_CONFIG_PROGRAM, dir.Path(),
                                                       WithArgs({"check", "--format=json"}));
    EXPECT_NE(json.output.find("\"linked-names\""), std::string::npos) << json.output;
    EXPECT_EQ(dir.Entries(), before);
  }
}

// A data file that is a link to a file outside the directory (a message
// base on another disk) is the board's file, written through the link.
TEST(LinkedNamesEndToEnd, ALinkOutOfTheDirectoryStaysAllowed) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("symbolic links"));
  TempDir elsewhere;
  TempDir dir;
  dir.Write("VOK.SET", "node 5\n");
  elsewhere.Write("ZIBBA.DAT", "");
  ASSERT_TRUE(testing_support::MakeSymlink(elsewhere.Join("ZIBBA.DAT"), dir.Join("ZIBBA.DAT")));
  const RunResult check =
      testing_support::RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), WithArgs({"check"}));
  EXPECT_EQ(check.output.find("linked"), std::string::npos) << check.output;
  const RunResult setup = testing_support::RunProgram(SETUP_PROGRAM, dir.Path());
  EXPECT_EQ(setup.exit_code, 0);
  EXPECT_EQ(setup.output, kBanner + " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n" +
                              "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n" +
                              "Creating file ZIBBA.CLR\r\n");
  EXPECT_EQ(fs::file_size(elsewhere.Join("ZIBBA.DAT")), 102400u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Join("ZIBBA.DAT"))));
}

// Beside each of what a stopped run leaves, a twin of the operator's: the
// run removes its own and makes and removes its note again, and every twin
// keeps its bytes, as standard error says. The dry run foretells the run.
TEST(LinkedNamesEndToEnd, TheOperatorsTwinsOfWhatARunLeavesKeepEveryByte) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("names that differ only in case"));
  TempDir dir;
  dir.Write("VOK.SET", "node 5\n");
  dir.Write("SETUP.NEW", "stale");
  dir.Write("setup.new", "the operator's notes");
  dir.Write("ZIBBASYS.NEW", "stale");
  dir.Write("zibbasys.new", "the operator's record");
  dir.Write("IDXCONV.JNL", "stale");
  dir.Write("idxconv.jnl", "the operator's journal");
  const std::string output = kBanner + " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n" +
                             "Creating file ZIBBA.IDX\r\nCreating file ZIBBA.DAT\r\n" +
                             "Creating file ZIBBA.CLR\r\n";
  const RunResult dry = testing_support::RunProgram(SETUP_PROGRAM, dir.Path(), WithArgs({"-n"}));
  EXPECT_EQ(dry.exit_code, 0);
  EXPECT_EQ(dry.output, output);
  const RunResult run = testing_support::RunProgram(SETUP_PROGRAM, dir.Path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, output);
  EXPECT_EQ(run.error_output,
            "finishing what an earlier run left unfinished: ZIBBASYS.NEW removed; SETUP.NEW "
            "removed, since it holds no note that vok-setup can read\n"
            "zibbasys.new differs from ZIBBASYS.NEW only in case; vok-setup leaves it alone\n"
            "setup.new differs from SETUP.NEW only in case; vok-setup leaves it alone\n"
            "idxconv.jnl differs from IDXCONV.JNL only in case; vok-setup leaves it alone\n"
            "IDXCONV.JNL removed: it belonged to the ZIBBA.IDX that is gone, not to the new "
            "one\n");
  const std::map<std::string, std::string> after = dir.Entries();
  EXPECT_EQ(after.at("setup.new"), "file the operator's notes");
  EXPECT_EQ(after.at("zibbasys.new"), "file the operator's record");
  EXPECT_EQ(after.at("idxconv.jnl"), "file the operator's journal");
  for (const char* gone : {"SETUP.NEW", "ZIBBASYS.NEW", "IDXCONV.JNL"}) {
    EXPECT_EQ(after.count(gone), 0u) << gone;
  }
  EXPECT_EQ(after.at("ZIBBA.CLR").size(), 5u + 14000u);
}

}  // namespace
