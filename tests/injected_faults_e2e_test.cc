// Each file-system call of a run of the built programs on a board in use
// fails once in turn, as strace makes it fail, with the errors that fit the
// call. What may follow: the files that were there stay (ZIBBA.SYS holds the
// old record or the new one), one more run gives the undisturbed board, a
// call cut short by EINTR changes nothing at all, and vok-config exits 0 only
// with its undisturbed output.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// The errors that each call of the file layer can meet.
std::vector<std::string> ErrorsOf(const std::string& call) {
  static const std::map<std::string, std::vector<std::string>> errors = {
      {"openat", {"EIO", "EACCES", "EMFILE", "EINTR"}},
      {"read", {"EIO", "EINTR"}},
      {"write", {"EIO", "ENOSPC", "EINTR"}},
      {"fsync", {"EIO", "ENOSPC", "EINTR"}},
      {"getdents64", {"EIO", "EINTR"}},
      {"close", {"EIO"}},
      {"lseek", {"EIO"}},
      {"newfstatat", {"EIO"}},
      {"fstat", {"EIO"}},
      {"fcntl", {"EIO"}},
      {"renameat2", {"EIO", "ENOSPC"}},
      {"unlink", {"EIO"}},
      {"flock", {"EIO", "EINTR"}},
  };
  const auto it = errors.find(call);
  return it == errors.end() ? std::vector<std::string>{} : it->second;
}

// Every (call, nth, error) of a run of the program on a board made by `board`.
struct Fault {
  std::string call;
  int nth;
  std::string error;
};

template <typename Board>
std::vector<Fault> FaultsOf(const char* program, const Board& board,
                            const std::vector<std::string>& args = {}) {
  TempDir probe;
  board(probe);
  std::vector<Fault> faults;
  for (const auto& [call, nth] : testing_support::SystemCalls(program, probe, args)) {
    for (const std::string& error : ErrorsOf(call)) faults.push_back({call, nth, error});
  }
  return faults;
}

// The board in use: made by setup with node 5, its startup file since
// changed to node 7, and an index with records in the 2a layout.
void BoardInUse(const TempDir& dir) {
  dir.Write("VOK.SET", "node 5\nmessage-total 100\n");
  ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
  dir.Write("VOK.SET", "node 7\nmessage-total 100\n");
  std::vector<unsigned char> index = dir.Read("ZIBBA.IDX");
  for (std::size_t at = 0; at < index.size(); at += 240) {
    index[at + 108] = 88;
    index[at + 109] = 1;
    index[at + 112] = 5;
  }
  dir.Write("ZIBBA.IDX", index);
}

// A new board has only its startup file and the journal of a conversion of
// an index that is gone. What a run leaves besides the files that were there
// (unchanged or gone, but ZIBBA.SYS with the old record or the new one): a
// note or a new system file for the next run to clean up, or a file of the
// board whole; no file that the next run takes for whole unless it is (a file
// reported as not created is removed again), but where the disk was full
// ("Disk full!" keeps its file).
TEST(InjectedFaultsEndToEnd, Setup) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  const struct {
    const char* name;
    void (*make)(const TempDir& dir);
  } boards[] = {
      {"in use", BoardInUse},
      {"new",
       [](const TempDir& dir) {
         dir.Write("VOK.SET", "node 7\nmessage-total 100\n");
         dir.Write("IDXCONV.JNL", std::vector<unsigned char>(70, 3));
       }},
  };
  for (const auto& board : boards) {
    SCOPED_TRACE(board.name);
    TempDir reference;
    board.make(reference);
    const auto before = reference.Files();
    const RunResult undisturbed = RunProgram(SETUP_PROGRAM, reference.Path());
    ASSERT_EQ(undisturbed.exit_code, 0);
    const auto made = reference.Files();
    ASSERT_NE(made, before);
    const std::vector<Fault> faults = FaultsOf(SETUP_PROGRAM, board.make);
    ASSERT_GT(faults.size(), 50u);
    for (const Fault& f : faults) {
      SCOPED_TRACE(testing::Message() << f.call << " " << f.nth << " " << f.error);
      TempDir dir;
      board.make(dir);
      const RunResult run =
          testing_support::RunFailingAt(SETUP_PROGRAM, dir, f.call, f.nth, f.error);
      EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "signal " << run.signal << "\n"
                                                            << run.error_output << run.output;
      if (f.error == "EINTR") {
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, undisturbed.output);
      }
      const bool disk_full = run.output.find("Disk full!") != std::string::npos;
      for (const auto& [name, bytes] : dir.Files()) {
        const auto old = before.find(name);
        if (name == "ZIBBA.SYS") {
          EXPECT_TRUE((old != before.end() && bytes == old->second) || bytes == made.at(name));
        } else if (old != before.end()) {
          EXPECT_TRUE(bytes == old->second) << name;
        } else if (name != "SETUP.NEW" && name != "ZIBBASYS.NEW") {
          ASSERT_EQ(made.count(name), 1u) << name;
          EXPECT_TRUE(bytes == made.at(name) || disk_full) << name;
        }
      }
      if (disk_full) continue;
      ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
      std::string difference;
      ASSERT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
    }
  }
}

TEST(InjectedFaultsEndToEnd, IdxconvOnABoardInUse) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  TempDir reference;
  BoardInUse(reference);
  const RunResult undisturbed = RunProgram(IDXCONV_PROGRAM, reference.Path());
  ASSERT_EQ(undisturbed.exit_code, 0);
  const std::vector<Fault> faults = FaultsOf(IDXCONV_PROGRAM, BoardInUse);
  ASSERT_GT(faults.size(), 20u);
  for (const Fault& f : faults) {
    SCOPED_TRACE(testing::Message() << f.call << " " << f.nth << " " << f.error);
    TempDir dir;
    BoardInUse(dir);
    const RunResult run =
        testing_support::RunFailingAt(IDXCONV_PROGRAM, dir, f.call, f.nth, f.error);
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "signal " << run.signal << "\n"
                                                          << run.error_output << run.output;
    if (f.error == "EINTR") {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.output, undisturbed.output);
    }
    const RunResult again = RunProgram(IDXCONV_PROGRAM, dir.Path());
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.output, undisturbed.output);
    std::string difference;
    ASSERT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
  }
}

TEST(InjectedFaultsEndToEnd, VokConfigOnABoardInUse) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  for (const char* command : {"check", "dump"}) {
    SCOPED_TRACE(command);
    TempDir reference;
    BoardInUse(reference);
    RunOptions options;
    options.args = {command};
    const RunResult undisturbed = RunProgram(VOK_CONFIG_PROGRAM, reference.Path(), options);
    const auto files = reference.Files();
    for (const Fault& f : FaultsOf(VOK_CONFIG_PROGRAM, BoardInUse, options.args)) {
      SCOPED_TRACE(testing::Message() << f.call << " " << f.nth << " " << f.error);
      TempDir dir;
      BoardInUse(dir);
      const RunResult run =
          testing_support::RunFailingAt(VOK_CONFIG_PROGRAM, dir, f.call, f.nth, f.error, options);
      if (f.error == "EINTR" || run.exit_code == 0) {
        EXPECT_EQ(run.exit_code, undisturbed.exit_code);
        EXPECT_EQ(run.output, undisturbed.output);
      }
      EXPECT_TRUE(dir.Files() == files);
    }
  }
}

}  // namespace
