/*
 * Checks the plan of a step without a disk: look-ups are built by hand and handed to PlanStep
 * together with one fixed record. The first test runs a table of directory contents and compares
 * the done flag, each file's action and the three questions that StepPlan answers. The second
 * checks the sizes, the creation modes and the exact text of the lines, line ends included.
 */
#include "setup/data_file_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace setup {
namespace {

using common::EntryKind;

// 50 messages of 2048 bytes and 100 callers.
SystemRecord Record() {
  // The braces zero the settings that are not set below.
  SystemRecord record{};
  record.message_count = 50;
  record.message_size = 2048;
  record.callers = 100;
  return record;
}

// An entry under one of the step's names, as the run's look-up finds it.
common::Lookup Found(const char* entry, EntryKind kind, bool writable) {
  common::Lookup found;
  found.entries = {entry};
  found.name = entry;
  found.facts.kind = kind;
  found.facts.writable = writable;
  return found;
}

// What the directory holds under the step's names decides what each file of
// the step gets, and what its plan asks of the run.
TEST(PlanStepTest, Table) {
  const common::Lookup none{};
  // Lower case, unlike the table's name, so that a line can be seen to use the name found on the
  // disk.
  const common::Lookup file = Found("zibba.dat", EntryKind::kFile, true);
  const common::Lookup index = Found("ZIBBA.IDX", EntryKind::kFile, true);
  const common::Lookup folder = Found("ZIBBA.IDX", EntryKind::kDirectory, true);
  // The same FIFO gets two outcomes: without an index it is made anew over, and beside an index it
  // is unusable.
  const common::Lookup fifo = Found("ZIBBA.DAT", EntryKind::kOther, true);
  // Entries and actions stand in the order of the step's files, and the last three flags are the
  // answers of MakesOverPresent, MakesConverted and LeavesUnusable. The caller file that is there
  // is not writable, which leaves its action at kThere: only the kind of an entry decides.
  const struct {
    const char* name;
    Step step;
    std::vector<common::Lookup> entries;
    bool done;
    std::vector<FileAction> actions;
    bool over_present;
    bool converted;
    bool unusable;
  } cases[] = {
      {"a new board",
       Step::kMessageBase,
       {none, none},
       false,
       {FileAction::kMake, FileAction::kMake},
       false,
       true,
       false},
      {"message data without its index",
       Step::kMessageBase,
       {none, file},
       false,
       {FileAction::kMake, FileAction::kMakeAnew},
       true,
       true,
       false},
      {"a FIFO for message data, without an index",
       Step::kMessageBase,
       {none, fifo},
       false,
       {FileAction::kMake, FileAction::kMakeAnew},
       true,
       true,
       false},
      {"a whole message base",
       Step::kMessageBase,
       {index, file},
       true,
       {FileAction::kThere, FileAction::kThere},
       false,
       false,
       false},
      {"an index without its message data",
       Step::kMessageBase,
       {index, none},
       true,
       {FileAction::kThere, FileAction::kMissing},
       false,
       false,
       false},
      {"a directory for the index",
       Step::kMessageBase,
       {folder, none},
       true,
       {FileAction::kUnusable, FileAction::kMissing},
       false,
       false,
       true},
      {"an index beside a FIFO for message data",
       Step::kMessageBase,
       {index, fifo},
       true,
       {FileAction::kThere, FileAction::kUnusable},
       false,
       false,
       true},
      {"no caller file",
       Step::kCallerFile,
       {none},
       false,
       {FileAction::kMake},
       false,
       false,
       false},
      {"a caller file",
       Step::kCallerFile,
       {Found("ZIBBA.CLR", EntryKind::kFile, false)},
       true,
       {FileAction::kThere},
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PlanStep takes the entries by value and moves from its own copy, so c.entries is still whole
    // for the comparison below.
    const StepPlan plan = PlanStep(c.step, c.entries, Record());
    EXPECT_EQ(plan.done, c.done);
    // The loop indexes plan.files by the expected actions, so a wrong count must end the test
    // here.
    ASSERT_EQ(plan.files.size(), c.actions.size());
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
      EXPECT_EQ(plan.files[i].action, c.actions[i]) << i;
      // Shows that each look-up went to the file at its own position.
      EXPECT_EQ(plan.files[i].found.Shown(), c.entries[i].Shown()) << i;
    }
    EXPECT_EQ(plan.MakesOverPresent(), c.over_present);
    EXPECT_EQ(plan.MakesConverted(), c.converted);
    EXPECT_EQ(plan.LeavesUnusable(), c.unusable);
  }
}

// Each file's size by the record, the mode it is made in, and the lines
// setup says of the plan.
TEST(PlanStepTest, SizesModesAndLines) {
  const StepPlan base =
      PlanStep(Step::kMessageBase, {{}, Found("zibba.dat", EntryKind::kFile, true)}, Record());
  // The index takes 120 bytes for each of 50 messages, 6000 in all; the message data takes 1 × 50
  // × 2048 = 102400.
  EXPECT_EQ(base.files[0].bytes, 6000u);
  EXPECT_EQ(base.files[1].bytes, 102400u);
  // The mode comes from the table's made_over flag and not from what was found.
  EXPECT_EQ(base.files[0].Mode(), common::CreateMode::kNew);
  EXPECT_EQ(base.files[1].Mode(), common::CreateMode::kReplace);
  EXPECT_EQ(AlreadyLine(Step::kMessageBase), "A message base already exists\r\n");
  EXPECT_EQ(CreatingLine(*base.files[1].data), "Creating file ZIBBA.DAT\r\n");
  // This line has the name as found, while the creating and removing lines have the table's.
  EXPECT_EQ(KeptLine(base.files[1]), "zibba.dat kept as it is\r\n");
  EXPECT_EQ(RemovedAgainLine(base.Mark()), "ZIBBA.IDX removed again\r\n");

  const StepPlan callers = PlanStep(Step::kCallerFile, {{}}, Record());
  // 140 bytes for each of 100 callers.
  EXPECT_EQ(callers.Mark().bytes, 14000u);
  EXPECT_EQ(callers.Mark().Mode(), common::CreateMode::kNew);
  EXPECT_EQ(AlreadyLine(Step::kCallerFile), "A caller file already exists\r\n");

  // A directory makes the step done with an unusable mark; the line joins the found name, the kind
  // of entry and the table's word for what the step makes. It ends in a bare LF, unlike the CR LF
  // lines above.
  const StepPlan blocked =
      PlanStep(Step::kCallerFile, {Found("zibba.clr", EntryKind::kDirectory, true)}, Record());
  EXPECT_EQ(UnusableLine(blocked.Mark()),
            "zibba.clr is a directory, not a file: the board cannot use it, and vok-setup makes "
            "no caller file while it is there; move it away\n");
}

}  // namespace
}  // namespace setup
