/*
 * Checks the clean-up after a stopped run on in-memory boards, by the exact texts it returns and
 * the entries it leaves. A table of boards varies the note, the files it names, the record that
 * limits their size, and whether entries can be removed. Two further tests share one board: one
 * makes a chosen read fail, the other counts directory listings. Boards are filled before Listed
 * wraps them, since look-ups go by one listing.
 */
#include "setup/recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "setup/step_note.h"
#include "tests/support/board_files.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"

namespace setup {
namespace {

using testing_support::DefaultSystemImage;
using testing_support::Fault;
using testing_support::FaultFileSystem;
using testing_support::Listed;
using testing_support::MemFileSystem;
using testing_support::Op;

// The notes as a run writes them, byte for byte.
const char kMessageBaseNote[] = "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n";
const char kCallerNote[] = "setup is making ZIBBA.CLR\r\n";
// The note where the step makes ZIBBA.DAT anew over the one there.
const char kMessageBaseOverNote[] = "setup is making ZIBBA.IDX and ZIBBA.DAT anew\r\n";

std::vector<unsigned char> Filled(std::size_t size, unsigned char byte) {
  return std::vector<unsigned char>(size, byte);
}

// The tests below put these literals on the disk themselves, so this ties them to NoteText: a
// change of wording there alone fails here.
TEST(StepNoteTest, TheNotesTextNamesTheStepsFiles) {
  EXPECT_EQ(NoteText(Step::kMessageBase, false), kMessageBaseNote);
  EXPECT_EQ(NoteText(Step::kMessageBase, true), kMessageBaseOverNote);
  EXPECT_EQ(NoteText(Step::kCallerFile, false), kCallerNote);
}

// What a killed run left, and what the next run's clean-up removes, keeps
// and says; the default record asks for 14000 bytes of caller file and 6000
// of index.
TEST(RecoveryTest, RemovesOnlyWhatItCanShowToBeTheStoppedRunsWork) {
  struct Case {
    const char* what;
    std::function<void(MemFileSystem&)> board;
    bool found;
    std::string removed, kept, stuck;
    std::vector<std::string> left;  // the entries after, in byte order
  };
  // Captures `more` by value, as the returned function runs after this call has ended. Without a
  // readable ZIBBA.SYS a noted file's size could not be judged, so most boards need the record.
  const auto with_record = [](std::function<void(MemFileSystem&)> more) {
    return [more](MemFileSystem& fs) {
      fs.Put("ZIBBA.SYS", DefaultSystemImage());
      more(fs);
    };
  };
  const Case cases[] = {
      {"nothing left", with_record([](MemFileSystem&) {}), false, "", "", "", {"ZIBBA.SYS"}},
      {"a new system file",
       with_record([](MemFileSystem& fs) { fs.Put("ZIBBASYS.NEW", ""); }),
       true,
       "ZIBBASYS.NEW",
       "",
       "",
       {"ZIBBA.SYS"}},
      {"a directory of that name",
       with_record([](MemFileSystem& fs) { fs.entries["zibbasys.new"].directory = true; }),
       true,
       "",
       "zibbasys.new kept, since it is no regular file",
       "",
       {"ZIBBA.SYS", "zibbasys.new"}},
      {"a caller file of fill, shorter than the step makes it",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         // 1400 zero bytes are ten callers of 140 (14000 bytes for 100 callers), all fill and
         // within the limit. `kept` is empty because the file's removal already accounts for the
         // note.
         fs.Put("ZIBBA.CLR", Filled(1400, 0));
       }),
       true,
       "ZIBBA.CLR",
       "",
       "",
       {"ZIBBA.SYS"}},
      {"an index of fill at its full size",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kMessageBaseNote);
         // 6000 is the exact limit, and only a size above it counts as longer, so this index still
         // passes as the step's own.
         fs.Put("ZIBBA.IDX", Filled(6000, 0));
         fs.Put("ZIBBA.DAT", Filled(10, 0x1A));
       }),
       true,
       "ZIBBA.IDX",
       "",
       "",
       {"ZIBBA.DAT", "ZIBBA.SYS"}},
      {"a ZIBBASYS.NEW longer than a record",
       with_record([](MemFileSystem& fs) { fs.Put("ZIBBASYS.NEW", Filled(921, 0)); }),
       true,
       "",
       "ZIBBASYS.NEW kept, since it is longer than the 920 bytes that vok-setup writes into it",
       "",
       {"ZIBBA.SYS", "ZIBBASYS.NEW"}},
      {"the message data of the step holds messages",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kMessageBaseNote);
         fs.Put("ZIBBA.IDX", Filled(6000, 0));
         // The index alone would pass, but "H" is neither 0x1A nor zero, so both files stay. The
         // message must give the lower-case name as it stands in the directory.
         fs.Put("zibba.dat", "Hello");
       }),
       true,
       "",
       "ZIBBA.IDX and zibba.dat kept, since zibba.dat holds bytes other than the fill that run "
       "writes; SETUP.NEW removed",
       "",
       {"ZIBBA.IDX", "ZIBBA.SYS", "zibba.dat"}},
      {"the same, where the step was making ZIBBA.DAT anew over the one there",
       with_record([](MemFileSystem& fs) {
         // With "anew" in the note, ExamineNotedFile skips ZIBBA.DAT, so the same contents no
         // longer keep the index from being removed.
         fs.Put("SETUP.NEW", kMessageBaseOverNote);
         fs.Put("ZIBBA.IDX", Filled(6000, 0));
         fs.Put("ZIBBA.DAT", "Hello");
       }),
       true,
       "ZIBBA.IDX",
       "",
       "",
       {"ZIBBA.DAT", "ZIBBA.SYS"}},
      {"message data of fill with sectors a power cut kept from the disk",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kMessageBaseNote);
         fs.Put("ZIBBA.IDX", Filled(6000, 0));
         std::vector<unsigned char> data = Filled(2048, 0x1A);
         // Bytes 512 to 1023 become zero amid the 0x1A fill. Zero is accepted whatever a file's
         // fill is, so the files still count as the step's own.
         std::fill(data.begin() + 512, data.begin() + 1024, 0);
         fs.Put("ZIBBA.DAT", data);
       }),
       true,
       "ZIBBA.IDX",
       "",
       "",
       {"ZIBBA.DAT", "ZIBBA.SYS"}},
      {"message data longer than the step makes it",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kMessageBaseNote);
         fs.Put("ZIBBA.IDX", Filled(120, 0));
         // The default record gives 50 messages of 2048 bytes, 102400 in all, so this is one byte
         // too many. Size is checked before any byte is read, so correct fill does not help.
         fs.Put("ZIBBA.DAT", Filled(102401, 0x1A));
       }),
       true,
       "",
       "ZIBBA.IDX and ZIBBA.DAT kept, since ZIBBA.DAT is longer than that run makes it; "
       "SETUP.NEW removed",
       "",
       {"ZIBBA.DAT", "ZIBBA.IDX", "ZIBBA.SYS"}},
      {"a caller file that holds a caller",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         std::vector<unsigned char> callers = Filled(1400, 0);
         // Index 141 lies in the second 140-byte caller, so the check has to look past a first
         // caller that is all zeros.
         callers[141] = 'A';
         fs.Put("ZIBBA.CLR", callers);
       }),
       true,
       "",
       "ZIBBA.CLR kept, since it holds bytes other than the fill that run writes; SETUP.NEW "
       "removed",
       "",
       {"ZIBBA.CLR", "ZIBBA.SYS"}},
      {"a caller file longer than the step makes it",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         fs.Put("ZIBBA.CLR", Filled(14001, 0));
       }),
       true,
       "",
       "ZIBBA.CLR kept, since it is longer than that run makes it; SETUP.NEW removed",
       "",
       {"ZIBBA.CLR", "ZIBBA.SYS"}},
      {"no system file to tell the size by",
       [](MemFileSystem& fs) {
         // This board skips with_record, so there is no size to hold the file against and it is
         // kept although it is all zeros. The note's lower-case name must appear unchanged.
         fs.Put("setup.new", kCallerNote);
         fs.Put("ZIBBA.CLR", Filled(140, 0));
       },
       true,
       "",
       "ZIBBA.CLR kept, since ZIBBA.SYS cannot be read to tell the size that run makes it; "
       "setup.new removed",
       "",
       {"ZIBBA.CLR"}},
      {"a caller file that is a FIFO",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         // OpenRead has to yield no file for this entry; ExamineFile then reports kNotAFile before
         // it looks at any size or bytes.
         fs.entries["ZIBBA.CLR"].special = true;
       }),
       true,
       "",
       "ZIBBA.CLR kept, since it is no regular file that vok-setup can read; SETUP.NEW removed",
       "",
       {"ZIBBA.CLR", "ZIBBA.SYS"}},
      {"a note cut short, and its step's file",
       with_record([](MemFileSystem& fs) {
         // A note cut short yields no step, so ZIBBA.CLR is never examined: it stays, goes
         // unmentioned, and only the note is removed.
         fs.Put("SETUP.NEW", "setup is mak");
         fs.Put("ZIBBA.CLR", Filled(140, 0));
       }),
       true,
       "",
       "SETUP.NEW removed, since it holds no note that vok-setup can read",
       "",
       {"ZIBBA.CLR", "ZIBBA.SYS"}},
      {"a note whose file is gone",
       with_record([](MemFileSystem& fs) { fs.Put("SETUP.NEW", kCallerNote); }),
       true,
       "",
       "SETUP.NEW removed, since ZIBBA.CLR, which it names, is not there",
       "",
       {"ZIBBA.SYS"}},
      {"a directory of the note's name",
       with_record([](MemFileSystem& fs) { fs.entries["Setup.New"].directory = true; }),
       true,
       "",
       "Setup.New could not be removed",
       "",
       {"Setup.New", "ZIBBA.SYS"}},
      {"a note that cannot be removed, its file gone",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         // The read-only directory makes the note's removal fail, and that message takes the place
         // of the one about the missing file instead of joining it.
         fs.directory_read_only = true;
       }),
       true,
       "",
       "SETUP.NEW could not be removed",
       "",
       {"SETUP.NEW", "ZIBBA.SYS"}},
      {"a file that cannot be removed",
       with_record([](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", kCallerNote);
         fs.Put("ZIBBA.CLR", Filled(140, 0));
         // A stuck file ends the clean-up before RemoveNote, so the note stays and still names the
         // file for the next run; `kept` is empty.
         fs.directory_read_only = true;
       }),
       true,
       "",
       "",
       "ZIBBA.CLR",
       {"SETUP.NEW", "ZIBBA.CLR", "ZIBBA.SYS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemFileSystem fs;
    c.board(fs);
    common::FileSystem files = Listed(fs);
    const Recovery done = RecoverFromKilledRun(files);
    EXPECT_EQ(done.found, c.found);
    EXPECT_EQ(done.removed, c.removed);
    EXPECT_EQ(done.kept, c.kept);
    EXPECT_EQ(done.stuck, c.stuck);
    std::vector<std::string> left;
    for (const auto& [name, entry] : fs.entries) left.push_back(name);
    EXPECT_EQ(left, c.left);
  }
}

// A board that a run killed in its caller-file step left: its note, and a
// caller file of fill that is provably that run's.
void KilledInTheCallerStep(MemFileSystem& fs) {
  fs.Put("ZIBBA.SYS", DefaultSystemImage());
  fs.Put("SETUP.NEW", kCallerNote);
  fs.Put("ZIBBA.CLR", Filled(140, 0));
}

// The file the note names cannot be read (a failing disk): nothing shows it
// to be the stopped run's, so it stays, and only the note goes.
TEST(RecoveryTest, ANotedFileThatCannotBeReadIsKept) {
  MemFileSystem counted;
  KilledInTheCallerStep(counted);
  // The failing position is set out of reach, so this pass only counts the reads of a clean-up
  // that succeeds.
  FaultFileSystem counting(counted, Fault{.kind = Op::kRead, .at = static_cast<std::size_t>(-1)});
  common::FileSystem counting_files = Listed(counting);
  ASSERT_EQ(RecoverFromKilledRun(counting_files).removed, "ZIBBA.CLR");

  // The noted file's is the last read of the clean-up.
  MemFileSystem mem;
  // The counting pass removed the files from its own board, so the failing pass needs a fresh one.
  KilledInTheCallerStep(mem);
  // The count serves as the position of the failing read, so the earlier reads of the note and the
  // record still succeed. ZIBBA.CLR's 140 bytes fit one buffer and take a single read.
  FaultFileSystem fs(mem, Fault{.kind = Op::kRead, .at = counting.Seen()});
  common::FileSystem files = Listed(fs);
  const Recovery done = RecoverFromKilledRun(files);
  EXPECT_EQ(done.removed, "");
  EXPECT_EQ(done.kept, "ZIBBA.CLR kept, since it cannot be read; SETUP.NEW removed");
  EXPECT_EQ(mem.entries.count("ZIBBA.CLR"), 1u);
  EXPECT_EQ(mem.entries.count("SETUP.NEW"), 0u);
}

// The clean-up looks up every name in the one listing the run took: it
// never lists the directory again, and so never meets one it cannot list.
TEST(RecoveryTest, WorksOnTheRunsOneListing) {
  MemFileSystem mem;
  KilledInTheCallerStep(mem);
  mem.Put("ZIBBASYS.NEW", "");
  common::FileSystem files = Listed(mem);
  const Recovery done = RecoverFromKilledRun(files);
  EXPECT_EQ(done.removed, "ZIBBASYS.NEW and ZIBBA.CLR");
  EXPECT_EQ(mem.listings, 1);
  // The removal must show in the listing too, or a later look-up in the same run would still find
  // the note.
  EXPECT_EQ(files.Find("SETUP.NEW").entries, std::vector<std::string>{});
  EXPECT_EQ(mem.entries.size(), 1u);
}

}  // namespace
}  // namespace setup
