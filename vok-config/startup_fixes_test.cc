/*
 * Runs the mechanical fixes over the findings of CheckBoardFindings, with the startup file held in
 * memory. One test compares the bytes that FixAll leaves with expected text; the other fixes
 * random files and expects one more round to change nothing. Both hand CheckOf to FixAll, so each
 * round works from fresh findings.
 */
#include "vok-config/startup_fixes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_context.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/random_startup.h"
#include "tests/support/string_console.h"
#include "vok-config/board_check.h"

namespace vok_config {
namespace {

std::vector<Finding> CheckOf(const std::string& startup) {
  testing_support::MemFileSystem disk;
  // The entry's name must equal the file name given to FixAll, since ApplyMechanicalFixes skips
  // findings of other files.
  disk.Put("VOK.SET", startup);
  testing_support::StringConsole out, err;
  testing_support::TestInterrupts interrupts;
  std::vector<Finding> found;
  CheckBoardFindings({disk, out, err, interrupts}, &found);
  return found;
}

TEST(StartupFixes, MakeEveryMechanicalFixInRounds) {
  const struct {
    const char* text;
    // The bytes once no round makes a fix; 70000 becomes 4464, which is 70000 - 65536.
    const char* fixed;
  } kCases[] = {
      {"node 5 6\n", "node 5\n"},
      {"node 70000\n", "node 4464\n"},
      {"node 5k\r\n", "node 5\r\n"},
      {"message-topics 5\n", "message-total 5\n"},
      {"\xEF\xBB\xBFnode 5\n", "node 5\n"},
      {"modem-string ATZ \t\n", "modem-string ATZ\n"},
      {"message-total 1,000\n", "message-total 1000\n"},
      {"node=5\nnet = 7\n", "node 5\nnet   7\n"},
      // The lines that a later one overrides, emptied up to their comments.
      {"node 1\nnode 2 ; second\nnode 3\n", "\n ; second\nnode 3\n"},
      // Two fixes on one word: one round each.
      {"node 70000 6\n", "node 4464\n"},
      // A guess is no mechanical fix; a line whose bytes setup drops keeps
      // its own.
      {"nod 5\n", "nod 5\n"},
      {"node 5 6\x1a\n", "node 5 6\x1a\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FixAll(c.text, CheckOf, "VOK.SET").bytes, c.fixed);
  }
}

TEST(StartupFixes, LeaveNoMechanicalFixBehind) {
  testing_support::RandomStartup random(46);
  for (int board = 0; board < 400; ++board) {
    const std::string text = random.File(20);
    SCOPED_TRACE(text);
    const FixedStartup fixed = FixAll(text, CheckOf, "VOK.SET");
    // FixAll also stops after kFixRounds rounds, so zero here shows that 8 were enough for this
    // text.
    EXPECT_EQ(ApplyMechanicalFixes(fixed.bytes, CheckOf(fixed.bytes), "VOK.SET").applied, 0u)
        << fixed.bytes;
  }
}

}  // namespace
}  // namespace vok_config
