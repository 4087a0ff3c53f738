#include "setup/step_note.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/temp_dir.h"

namespace setup {
namespace {

using testing_support::Listed;
using testing_support::MemFileSystem;

// A note as the next run reads it: whole, it names its step; anything else
// is a note of no step, which the clean-up removes and acts on no further.
TEST(StepNoteFileTest, ReadAsTheNextRunReadsIt) {
  const struct {
    const char* name;
    std::string text;
    std::optional<Step> step;
    bool over_present;
  } cases[] = {
      {"the message base", "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n", Step::kMessageBase,
       false},
      {"the message base anew", "setup is making ZIBBA.IDX and ZIBBA.DAT anew\r\n",
       Step::kMessageBase, true},
      {"the caller file", "setup is making ZIBBA.CLR\r\n", Step::kCallerFile, false},
      {"cut short", "setup is making ZIBBA.CL", std::nullopt, false},
      {"empty", "", std::nullopt, false},
      {"the operator's own", "notes for the sysop\r\n", std::nullopt, false},
      {"without its CR", "setup is making ZIBBA.CLR\n", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem disk;
    disk.Put("Setup.New", c.text);
    common::FileSystem fs = Listed(disk);
    const LeftNote note = ReadNote(fs);
    EXPECT_TRUE(note.found.Found());
    EXPECT_EQ(note.found.Entry(), "Setup.New");
    EXPECT_EQ(note.step, c.step);
    EXPECT_EQ(note.over_present, c.over_present);
  }
}

// The note of a step is written and synced, and the directory with it,
// before the step's first file; it goes after the step's files, the
// directory synced before and after.
TEST(StepNoteFileTest, WrittenBeforeTheStepAndRemovedAfterIt) {
  MemFileSystem disk;
  common::FileSystem fs = Listed(disk);
  StepNote note(fs);
  note.Begin(Step::kCallerFile);
  ASSERT_EQ(disk.entries.count("SETUP.NEW"), 1u);
  EXPECT_EQ(disk.entries.at("SETUP.NEW").data,
            testing_support::Bytes("setup is making ZIBBA.CLR\r\n"));
  const std::vector<std::string> written = disk.log;
  note.Commit();
  EXPECT_EQ(disk.entries.count("SETUP.NEW"), 0u);
  const std::vector<std::string> began(disk.log.begin(), disk.log.begin() + written.size());
  EXPECT_EQ(began, written);
  EXPECT_EQ(std::vector<std::string>(disk.log.begin() + static_cast<std::ptrdiff_t>(written.size()),
                                     disk.log.end()),
            (std::vector<std::string>{"sync .", "remove SETUP.NEW", "sync ."}));
  EXPECT_EQ(written.back(), "sync .");
}

// Where the note cannot be written whole (a full disk), nothing of it is
// left; a note kept for the next run is neither written over nor removed.
TEST(StepNoteFileTest, NoneLeftWhereItCannotBeWrittenAndAKeptOneStays) {
  MemFileSystem full;
  full.free_space = 10;
  common::FileSystem fs = Listed(full);
  StepNote note(fs);
  note.Begin(Step::kMessageBase);
  EXPECT_EQ(full.entries.count("SETUP.NEW"), 0u);
  note.Commit();

  MemFileSystem disk;
  common::FileSystem kept_fs = Listed(disk);
  StepNote kept(kept_fs);
  kept.Begin(Step::kMessageBase);
  kept.Keep();
  kept.Begin(Step::kCallerFile);
  kept.Commit();
  EXPECT_EQ(disk.entries.at("SETUP.NEW").data,
            testing_support::Bytes("setup is making ZIBBA.IDX and ZIBBA.DAT\r\n"));
}

}  // namespace
}  // namespace setup
