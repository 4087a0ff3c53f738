#include "vok-config/startup_recheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/random_startup.h"
#include "tests/support/string_console.h"
#include "vok-config/board_check.h"
#include "vok-config/findings_json.h"

namespace vok_config {
namespace {

using testing_support::MemFileSystem;
using testing_support::StringConsole;
using testing_support::TestInterrupts;

// A check's findings as records, in order, and its exit code.
struct Checked {
  std::vector<std::string> records;
  int code = 0;
  bool operator==(const Checked&) const = default;
};

Checked CheckWhole(MemFileSystem& disk) {
  StringConsole out, err;
  TestInterrupts interrupts;
  std::vector<Finding> found;
  const common::Outcome outcome = CheckBoardFindings({disk, out, err, interrupts}, &found);
  Checked checked{{}, outcome.ExitCode()};
  for (const Finding& finding : found) checked.records.push_back(FindingRecord(finding));
  return checked;
}

Checked Recheck(MemFileSystem& disk, StartupRecheck& recheck) {
  StringConsole out, err;
  TestInterrupts interrupts;
  std::vector<Finding> found;
  const common::Outcome outcome = CheckBoardFindings({disk, out, err, interrupts}, recheck, &found);
  Checked checked{{}, outcome.ExitCode()};
  for (const KeptFinding& finding : recheck.Found()) checked.records.push_back(*finding.record);
  for (const Finding& finding : found) checked.records.push_back(FindingRecord(finding));
  return checked;
}

// Edits of every kind that a reading may turn on: a character, line ends
// made and taken away, a CR, a NUL, a Ctrl-Z, a line over 255 characters,
// topics and events that take slots, settings given again.
class RandomEdits {
 public:
  explicit RandomEdits(unsigned seed) : random_(seed), lines_(seed) {}

  std::string Edit(const std::string& text) {
    static const char* const kInserts[] = {
        "x",
        "\n",
        "\r\n",
        "\r",
        "\x1a",
        ";",
        " ",
        "node 5\n",
        "topic news The news\n",
        "event 1:00 5 A\n",
        "net 2,000\n",
    };
    const std::size_t at = Below(text.size() + 1);
    const std::size_t cut = Below(4) == 0 ? Below(40) : Below(2);
    std::string inserted;
    switch (Below(6)) {
      case 0:
        inserted = lines_.Line() + "\n";
        break;
      case 1:
        inserted = std::string(200 + Below(200), 'y');
        break;
      case 2:
        inserted = std::string(1, '\0');
        break;
      default:
        inserted = kInserts[Below(sizeof kInserts / sizeof *kInserts)];
    }
    if (Below(5) == 0) inserted.clear();
    std::string edited = text;
    edited.replace(at, cut, inserted);
    return edited;
  }

  std::string File(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += lines_.Line() + (Below(4) == 0 ? "\r\n" : "\n");
    return text;
  }

 private:
  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  std::mt19937 random_;
  testing_support::RandomStartup lines_;
};

// A check after any edit finds what a whole check of the edited board finds,
// finding for finding, with the same exit code; and so after the board's
// other files change. Forty boards, ten to a test, so that the four run
// side by side (under an emulator each takes a while).
class StartupRecheckEditsTest : public testing::TestWithParam<unsigned> {};

TEST_P(StartupRecheckEditsTest, FindsWhatAWholeCheckFinds) {
  const unsigned first = GetParam();
  for (unsigned seed = first; seed < first + 10; ++seed) {
    SCOPED_TRACE(seed);
    RandomEdits edits(seed);
    MemFileSystem disk;
    std::string text = edits.File(seed % 3 == 0 ? 600 : 150);
    disk.Put("VOK.SET", text);
    if (seed % 2 == 0) disk.Put("ZIBBA.SYS", std::string(920, '\0'));
    StartupRecheck recheck;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      if (step == 30) disk.Put("ZIBBA.SYS", std::string(920, '\x05'));
      text = step % 20 == 19 ? edits.File(100) : edits.Edit(text);
      disk.Put("VOK.SET", text);
      const Checked whole = CheckWhole(disk);
      const Checked rechecked = Recheck(disk, recheck);
      // The first finding that differs, and the text.
      const std::size_t both = std::min(rechecked.records.size(), whole.records.size());
      for (std::size_t i = 0; i < both; ++i) {
        ASSERT_EQ(rechecked.records[i], whole.records[i]) << i << "\n" << text;
      }
      ASSERT_EQ(rechecked.records.size(), whole.records.size()) << text;
      ASSERT_EQ(rechecked.code, whole.code);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, StartupRecheckEditsTest, testing::Values(1U, 11U, 21U, 31U),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "From" + std::to_string(info.param);
                         });

// A board whose startup file is not there, and one that cannot be opened:
// the recheck keeps nothing, and the check finds as a whole check does.
TEST(StartupRecheckTest, AFileThatCannotBeReadWholeIsCheckedWhole) {
  MemFileSystem disk;
  StartupRecheck recheck;
  disk.Put("VOK.SET", "node 5\nnod 6\n");
  ASSERT_FALSE(Recheck(disk, recheck).records.empty());
  disk.entries.erase("VOK.SET");
  EXPECT_EQ(Recheck(disk, recheck), CheckWhole(disk));
  EXPECT_TRUE(recheck.Found().empty());
  disk.Put("VOK.SET", "node 5\nnod 6\n");
  disk.entries["VOK.SET"].special = true;
  EXPECT_EQ(Recheck(disk, recheck), CheckWhole(disk));
  EXPECT_TRUE(recheck.Found().empty());
}

// A last line without its line end, which more bytes at the end continue:
// whatever the count of lines before it.
TEST(StartupRecheckTest, TheLastLineGoesOnWhereBytesFollowIt) {
  for (int lines = 1; lines < 140; ++lines) {
    SCOPED_TRACE(lines);
    MemFileSystem disk;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "node " + std::to_string(i) + "\n";
    StartupRecheck recheck;
    for (const char* more : {"nod", "e 5", "\r", "\n", "net 5"}) {
      text += more;
      disk.Put("VOK.SET", text);
      ASSERT_EQ(Recheck(disk, recheck), CheckWhole(disk)) << more;
    }
  }
}

// An edit in the middle of a long file reads a few lines again, not the
// file; and a check of the same bytes reads none.
TEST(StartupRecheckTest, AnEditReadsFewLinesAgain) {
  RandomEdits edits(5);
  std::string text = edits.File(20000);
  MemFileSystem disk;
  disk.Put("VOK.SET", text);
  StartupRecheck recheck;
  Recheck(disk, recheck);
  EXPECT_GE(recheck.LinesRead(), 20000U);
  const std::size_t middle = text.find('\n', text.size() / 2) + 1;
  for (const char* typed : {"x", "n", " "}) {
    text.insert(middle, typed);
    disk.Put("VOK.SET", text);
    EXPECT_EQ(Recheck(disk, recheck), CheckWhole(disk));
    EXPECT_LT(recheck.LinesRead(), 1000U) << typed;
  }
  Recheck(disk, recheck);
  EXPECT_LT(recheck.LinesRead(), 70U);
}

}  // namespace
}  // namespace vok_config
