// End-to-end runs of the built `idxconv` over indexes made in the test.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/support/board_files.h"
#include "tests/support/process.h"

namespace {

using testing_support::Child;
using testing_support::DescribeDifference;
using testing_support::Filled;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::StdoutMode;
using testing_support::TempDir;
using testing_support::WaitBoth;

const std::string kBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";
constexpr std::size_t kRecord = 120;

RunResult RunIdxconv(const TempDir& dir, const RunOptions& options = {}) {
  return RunProgram(IDXCONV_PROGRAM, dir.Path(), options);
}

// Record `number` of an index: board bytes that name the record, and the
// six date and time bytes given.
void AppendRecord(std::vector<unsigned char>& index, std::size_t number,
                  std::array<unsigned char, 6> date_time) {
  const std::size_t start = index.size();
  for (std::size_t i = 0; i < kRecord; ++i) {
    index.push_back(static_cast<unsigned char>((number >> (8 * (i % 3))) + i));
  }
  std::copy(date_time.begin(), date_time.end(),
            index.begin() + static_cast<std::ptrdiff_t>(start + 108));
}

// Records alternate: 2a (14:05 on 01-25-88, minute of the record number
// mod 60), then 2b (the same date, 9:05).
struct Mixed {
  std::vector<unsigned char> before, after;
  std::string listing;
};

Mixed MixedIndex(std::size_t records) {
  Mixed m;
  for (std::size_t r = 0; r < records; ++r) {
    if (r % 2 == 0) {
      const unsigned char minute = static_cast<unsigned char>(r % 60);
      AppendRecord(m.before, r, {88, 1, 25, 14, minute, 0x5A});
      const unsigned time = (14u << 11) | (unsigned{minute} << 5);
      AppendRecord(m.after, r,
                   {0x39, 0x10, static_cast<unsigned char>(time & 0xFF),
                    static_cast<unsigned char>(time >> 8), 0, 0});
      m.listing +=
          "01-25-88 14:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "\r\n";
    } else {
      AppendRecord(m.before, r, {0x39, 0x10, 0xA0, 0x48, 0, 0});
      AppendRecord(m.after, r, {0x39, 0x10, 0xA0, 0x48, 0, 0});
      m.listing += "01-25-88 9:05\r\n";
    }
  }
  return m;
}

TEST(IdxconvEndToEnd, NoIndex) {
  TempDir dir;
  const RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(IdxconvEndToEnd, EmptyIndex) {
  TempDir dir;
  dir.Write("ZIBBA.IDX", std::vector<unsigned char>{});
  const RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner);
  EXPECT_TRUE(dir.Read("ZIBBA.IDX").empty());
}

TEST(IdxconvEndToEnd, IndexMadeBySetupStaysTheSame) {
  TempDir dir;
  ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
  const RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  std::string expected = kBanner;
  for (int i = 0; i < 50; ++i) expected += "00-00-80 0:00\r\n";
  EXPECT_EQ(result.output, expected);
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == Filled(6000, 0));
}

TEST(IdxconvEndToEnd, MixedRecordsAndASecondRun) {
  TempDir dir;
  // Past 64 KiB, and over one batch of records.
  const Mixed m = MixedIndex(5000);
  dir.Write("Zibba.Idx", m.before);
  RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + m.listing);
  std::vector<unsigned char> after = dir.Read("Zibba.Idx");
  EXPECT_TRUE(after == m.after) << DescribeDifference(m.after, after);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Zibba.Idx"});

  result = RunIdxconv(dir);
  EXPECT_EQ(result.output, kBanner + m.listing);
  after = dir.Read("Zibba.Idx");
  EXPECT_TRUE(after == m.after);
}

TEST(IdxconvEndToEnd, TrailingPieceIsLeftAlone) {
  TempDir dir;
  Mixed m = MixedIndex(3);
  const std::vector<unsigned char> piece = {1, 2, 3, 4, 5, 6, 7};
  m.before.insert(m.before.end(), piece.begin(), piece.end());
  m.after.insert(m.after.end(), piece.begin(), piece.end());
  dir.Write("ZIBBA.IDX", m.before);
  const RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output,
            kBanner + m.listing + "Ignoring 7 bytes after the last whole record\r\n");
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
}

// An index that is there but cannot be opened for reading and writing stays
// as it is, and the run says so and ends with 1.
TEST(IdxconvEndToEnd, ReadOnlyIndexIsNotTouched) {
  const std::optional<testing_support::UserId> user = testing_support::UnprivilegedUser();
  if (testing_support::RunningAsRoot() && !user) GTEST_SKIP() << "no user to run as";
  TempDir dir;
  const Mixed m = MixedIndex(4);
  dir.Write("ZIBBA.IDX", m.before);
  if (user) testing_support::GiveTo(dir, *user);
  testing_support::MakeReadOnly(dir.Join("ZIBBA.IDX"));
  if (!user && !testing_support::WritesFail(dir.Join("ZIBBA.IDX"))) {
    GTEST_SKIP() << "a read-only file can be written here (root under Wine)";
  }
  RunOptions options;
  options.user = user;
  const RunResult result = RunIdxconv(dir, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + "Can't open \"ZIBBA.IDX\"!\r\n");
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.before);
}

TEST(IdxconvEndToEnd, WriteFailureLeavesEveryRecordWholeAndARerunFinishes) {
  TempDir dir;
  const Mixed m = MixedIndex(5000);
  dir.Write("ZIBBA.IDX", m.before);
  RunOptions options;
  options.file_size_limit = 100000;  // writes past this offset fail with EFBIG
  SKIP_WHERE_UNSUPPORTED(testing_support::Unsupported(options));
  // SIGXFSZ is at its default, as the shell's ulimit leaves it: the program
  // ignores it, so the limit is a write cut short.
  const RunResult result = RunIdxconv(dir, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 1);
  ASSERT_GE(result.output.size(), 14u);
  EXPECT_EQ(result.output.substr(result.output.size() - 14), "Write error!\r\n");
  // The batch cut short (inside record 833, at byte 100000) is rolled back:
  // the index is as it was, and the journal is gone.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"ZIBBA.IDX"});
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.before);
  const RunResult rerun = RunIdxconv(dir);
  EXPECT_EQ(rerun.exit_code, 0);
  EXPECT_EQ(rerun.output, kBanner + m.listing);
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
}

TEST(IdxconvEndToEnd, StandardOutputThatFails) {
  const Mixed m = MixedIndex(600);
  for (const StdoutMode mode :
       {StdoutMode::kDevFull, StdoutMode::kClosed, StdoutMode::kBrokenPipe}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempDir dir;
    dir.Write("ZIBBA.IDX", m.before);
    RunOptions options;
    options.stdout_mode = mode;
    if (!testing_support::Unsupported(options).empty()) continue;
    const RunResult result = RunIdxconv(dir, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
  }
}

// Real signals at moments spread over whole runs, most of them inside a
// journal's or a batch's write: an interrupt (SIGINT, SIGTERM, SIGHUP in
// turn) ends a run between two batches, by its signal, with every record in
// one layout or the other; a kill may leave a journal. One more run lists
// every record as an undisturbed run does and leaves exactly its index, and
// no journal. VOK_INTERRUPTED_RUNS and VOK_KILLED_RUNS set how many runs are
// cut.
TEST(IdxconvEndToEnd, StoppedRunsAreFinishedByTheNextRun) {
  SKIP_WHERE_UNSUPPORTED(testing_support::PosixOnly("signals to send to a program"));
  const struct {
    const char* name;
    std::vector<int> signals;
    std::size_t records;
    const char* runs_variable;
    int runs;
    unsigned seed;
  } cases[] = {
      {"interrupted", testing_support::InterruptSignals(), 200000, "VOK_INTERRUPTED_RUNS", 50,
       12345},                                                                           // 24 MB
      {"killed", {testing_support::KillSignal()}, 100000, "VOK_KILLED_RUNS", 40, 2026},  // 12 MB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool killed = c.signals.front() == testing_support::KillSignal();
    const Mixed m = MixedIndex(c.records);
    const char* wanted = std::getenv(c.runs_variable);
    const int runs = wanted != nullptr ? std::atoi(wanted) : c.runs;
    TempDir dir;
    RunOptions quiet;
    quiet.stdout_mode = StdoutMode::kDevNull;
    dir.Write("ZIBBA.IDX", m.before);
    std::chrono::microseconds undisturbed{};
    ASSERT_EQ(testing_support::RunTimed(IDXCONV_PROGRAM, dir.Path(), quiet, &undisturbed).exit_code,
              0);
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<long> moment(0, undisturbed.count() * 11 / 10);
    int ended_by_signal = 0;
    for (int i = 0; i < runs; ++i) {
      SCOPED_TRACE(i);
      dir.Write("ZIBBA.IDX", m.before);
      const int signal = c.signals[static_cast<std::size_t>(i) % c.signals.size()];
      Child child(IDXCONV_PROGRAM, dir.Path(), quiet);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      child.Signal(signal);
      const RunResult cut = child.Wait();
      if (cut.signal != 0) {
        ++ended_by_signal;
        EXPECT_EQ(cut.signal, signal);
      } else {
        EXPECT_EQ(cut.exit_code, 0);  // it had finished
      }
      if (!killed) {
        ASSERT_TRUE(testing_support::EveryRecordWhole(dir.Read("ZIBBA.IDX"), m.before, m.after));
      }
      const RunResult rerun = RunIdxconv(dir);
      EXPECT_EQ(rerun.exit_code, 0);
      EXPECT_TRUE(rerun.output == kBanner + m.listing);
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"ZIBBA.IDX"});
      ASSERT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
    }
    EXPECT_GT(ended_by_signal, 0);
  }
}

// A kill at each system call of a run in turn, as strace makes it: one more
// run gives exactly the undisturbed index and listing, and no journal.
TEST(IdxconvEndToEnd, KilledAtEachSystemCall) {
  SKIP_WHERE_UNSUPPORTED(testing_support::NoSystemCallTracer());
  const Mixed m = MixedIndex(9000);  // three batches
  TempDir probe;
  probe.Write("ZIBBA.IDX", m.before);
  const auto calls = testing_support::SystemCalls(IDXCONV_PROGRAM, probe);
  ASSERT_TRUE(probe.Read("ZIBBA.IDX") == m.after);
  ASSERT_GT(calls.size(), 20u);
  int kills = 0;
  for (const auto& [call, nth] : calls) {
    SCOPED_TRACE(testing::Message() << call << " " << nth);
    TempDir dir;
    dir.Write("ZIBBA.IDX", m.before);
    kills += testing_support::RunKilledAt(IDXCONV_PROGRAM, dir, call, nth).signal ==
             testing_support::KillSignal();
    const RunResult rerun = RunIdxconv(dir);
    EXPECT_EQ(rerun.exit_code, 0);
    EXPECT_TRUE(rerun.output == kBanner + m.listing);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"ZIBBA.IDX"});
    ASSERT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
  }
  EXPECT_GT(kills, 0);
}

TEST(IdxconvEndToEnd, RerunOverAConvertedIndexWritesNothing) {
  TempDir dir;
  const Mixed m = MixedIndex(10000);
  dir.Write("ZIBBA.IDX", m.after);
  const std::string path = dir.Join("ZIBBA.IDX");
  testing_support::AgeFile(path);
  const std::int64_t long_ago = testing_support::ModificationTime(path);  // as stored
  const RunResult result = RunIdxconv(dir);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + m.listing);
  EXPECT_EQ(testing_support::ModificationTime(path), long_ago);
  EXPECT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
}

// Two runs started together take turns: the second finds nothing left to
// convert, and both list the converted index.
TEST(IdxconvEndToEnd, RunsStartedTogetherTakeTurns) {
  const Mixed m = MixedIndex(200000);
  int waited = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    TempDir dir;
    dir.Write("ZIBBA.IDX", m.before);
    Child a(IDXCONV_PROGRAM, dir.Path());
    Child b(IDXCONV_PROGRAM, dir.Path());
    const auto [first, second] = WaitBoth(a, b);
    for (const RunResult* r : {&first, &second}) {
      EXPECT_EQ(r->exit_code, 0);
      EXPECT_TRUE(r->output == kBanner + m.listing);
      waited += r->error_output == "waiting for another run in this directory to finish\n";
    }
    ASSERT_TRUE(dir.Read("ZIBBA.IDX") == m.after);
  }
  EXPECT_GT(waited, 0);
}

}  // namespace
