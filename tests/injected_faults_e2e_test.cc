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

TEST(InjectedFaultsEndToEnd, SetupOnABoardInUse) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  TempDir reference;
  BoardInUse(reference);
  const std::vector<unsigned char> old_record = reference.Read("ZIBBA.SYS");
  const auto data_files = reference.Files();
  const RunResult undisturbed = RunProgram(SETUP_PROGRAM, reference.Path());
  ASSERT_EQ(undisturbed.exit_code, 0);
  const std::vector<unsigned char> new_record = reference.Read("ZIBBA.SYS");
  ASSERT_NE(new_record, old_record);
  const std::vector<Fault> faults = FaultsOf(SETUP_PROGRAM, BoardInUse);
  ASSERT_GT(faults.size(), 50u);
  for (const Fault& f : faults) {
    SCOPED_TRACE(testing::Message() << f.call << " " << f.nth << " " << f.error);
    TempDir dir;
    BoardInUse(dir);
    const RunResult run = testing_support::RunFailingAt(SETUP_PROGRAM, dir, f.call, f.nth, f.error);
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "signal " << run.signal << "\n"
                                                          << run.error_output << run.output;
    if (f.error == "EINTR") {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.output, undisturbed.output);
    }
    for (const auto& [name, bytes] : dir.Files()) {
      if (name == "ZIBBA.SYS") {
        EXPECT_TRUE(bytes == old_record || bytes == new_record) << name;
      } else if (data_files.count(name) != 0) {
        EXPECT_TRUE(bytes == data_files.at(name)) << name;
      } else {
        // What a run left for the next to clean up.
        EXPECT_TRUE(name == "SETUP.NEW" || name == "ZIBBASYS.NEW") << name;
      }
    }
    ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
    std::string difference;
    ASSERT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
  }
}

// A first run in a directory with only a startup file and the journal of a
// conversion of an index that is gone: no file may be left that the next run
// takes for whole (a file reported as not created is removed again), unless
// the disk was full ("Disk full!" keeps its file).
TEST(InjectedFaultsEndToEnd, SetupOnANewBoard) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  const auto board = [](const TempDir& dir) {
    dir.Write("VOK.SET", "node 7\nmessage-total 100\n");
    dir.Write("IDXCONV.JNL", std::vector<unsigned char>(70, 3));
  };
  TempDir reference;
  board(reference);
  ASSERT_EQ(RunProgram(SETUP_PROGRAM, reference.Path()).exit_code, 0);
  const std::vector<Fault> faults = FaultsOf(SETUP_PROGRAM, board);
  ASSERT_GT(faults.size(), 50u);
  for (const Fault& f : faults) {
    SCOPED_TRACE(testing::Message() << f.call << " " << f.nth << " " << f.error);
    TempDir dir;
    board(dir);
    const RunResult run = testing_support::RunFailingAt(SETUP_PROGRAM, dir, f.call, f.nth, f.error);
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "signal " << run.signal << "\n"
                                                          << run.error_output << run.output;
    if (run.output.find("Disk full!") != std::string::npos) continue;
    ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
    std::string difference;
    ASSERT_TRUE(TempDir::SameContents(reference, dir, &difference)) << difference;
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
