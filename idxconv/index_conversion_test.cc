#include "idxconv/index_conversion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <utility>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/coding.h"
#include "common/crc32.h"
#include "common/directory_wrapper.h"
#include "common/file_system.h"
#include "idxconv/index_records.h"
#include "idxconv/undo_journal.h"
#include "tests/support/board_files.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"
#include "tests/support/temp_dir.h"

namespace idxconv {
namespace {

using testing_support::Fault;
using testing_support::FaultFileSystem;
using testing_support::MemFileSystem;
using testing_support::Op;
using testing_support::StringConsole;
using testing_support::TestInterrupts;

const std::string kBanner =
    "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";
const std::string kInterruptedLine =
    "Interrupted: every record is whole, in the 2a layout or the 2b; run vok-idxconv again to "
    "convert the rest\n";

// A record whose board bytes are a pattern of its number, with the six date
// and time bytes given.
std::vector<unsigned char> Record(std::size_t number, std::array<unsigned char, 6> date_time) {
  std::vector<unsigned char> record(common::kIndexRecordSize);
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<unsigned char>(number * 31 + i);
  }
  std::copy(date_time.begin(), date_time.end(), record.begin() + common::kDateOffset);
  return record;
}

TEST(ConvertRecordTest, Table) {
  struct Case {
    const char* name;
    std::array<unsigned char, 6> in;
    std::array<unsigned char, 6> out;
    const char* listing;
  };
  const Case cases[] = {
      {"2a record", {88, 1, 25, 14, 5, 0x77}, {0x39, 0x10, 0xA0, 0x70, 0, 0}, "01-25-88 14:05\r\n"},
      {"minute alone marks it",
       {88, 12, 31, 9, 5, 0},
       {0x9F, 0x11, 0xA0, 0x48, 0, 0},
       "12-31-88 9:05\r\n"},
      {"byte 113 alone marks it",
       {80, 1, 1, 0, 0, 1},
       {0x21, 0x00, 0x00, 0x00, 0, 0},
       "01-01-80 0:00\r\n"},
      {"year below 80", {79, 12, 31, 0, 0, 1}, {0x9F, 0xFF, 0, 0, 0, 0}, "12-31-143 0:00\r\n"},
      {"year field of 64", {144, 1, 1, 0, 0, 1}, {0x21, 0x80, 0, 0, 0, 0}, "01-01-80 0:00\r\n"},
      {"year field of 21",
       {101, 6, 15, 23, 59, 1},
       {0xCF, 0x2A, 0x60, 0xBF, 0, 0},
       "06-15-101 23:59\r\n"},
      {"no masking",
       {255, 255, 255, 255, 255, 255},
       {0xFF, 0x5F, 0xE0, 0xFF, 0, 0},
       "15-31-127 31:63\r\n"},
      {"2b record",
       {0x39, 0x10, 0xA0, 0x70, 0, 0},
       {0x39, 0x10, 0xA0, 0x70, 0, 0},
       "01-25-88 14:05\r\n"},
      {"zero mark in a 2a record",
       {88, 1, 25, 14, 0, 0},
       {88, 1, 25, 14, 0, 0},
       "10-24-80 1:48\r\n"},
      {"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, "00-00-80 0:00\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> record = Record(1, c.in);
    const std::vector<unsigned char> expected = Record(1, c.out);
    ConvertRecord(record.data());
    EXPECT_EQ(record, expected);
    char listing[kMaxListingLine];
    EXPECT_EQ(std::string(listing, ListRecord(listing, record.data())), c.listing);
    // Converting again changes nothing.
    ConvertRecord(record.data());
    EXPECT_EQ(record, expected);
  }
}

std::vector<unsigned char> MixedIndex(std::size_t records) {
  std::vector<unsigned char> index;
  for (std::size_t i = 0; i < records; ++i) {
    const std::vector<unsigned char> record =
        i % 2 == 0 ? Record(i, {88, 1, 25, 14, 5, 1}) : Record(i, {0x39, 0x10, 0xA0, 0x70, 0, 0});
    index.insert(index.end(), record.begin(), record.end());
  }
  return index;
}

// Two batches in one group: every record listed, in order, each 2a record
// converted and no other byte changed, and no journal left. That the journal
// is on the disk before the index is written, and the index before the
// journal goes, the crash sweeps below show by their outcomes.
TEST(IndexRunTest, ConvertsAndListsTwoBatchesInOneGroup) {
  const std::size_t records = kBatchRecords + 904;
  const std::vector<unsigned char> index = MixedIndex(records);
  // Every record of it, converted, is the 2b record of 01-25-88 14:05.
  std::vector<unsigned char> converted;
  std::string listing = kBanner;
  for (std::size_t i = 0; i < records; ++i) {
    const std::vector<unsigned char> record = Record(i, {0x39, 0x10, 0xA0, 0x70, 0, 0});
    converted.insert(converted.end(), record.begin(), record.end());
    listing += "01-25-88 14:05\r\n";
  }
  ASSERT_NE(converted, index);
  MemFileSystem fs;
  fs.Put("ZIBBA.IDX", index);
  StringConsole console;
  EXPECT_EQ(idxconv::Run(fs, console), 0);
  EXPECT_EQ(console.text, listing);
  EXPECT_TRUE(fs.entries["ZIBBA.IDX"].data == converted);
  EXPECT_EQ(fs.entries.size(), 1u);
  // Every name of the run, the journal's among them, was found in one
  // listing of the directory.
  EXPECT_EQ(fs.listings, 1);
}

TEST(IndexRunTest, TrailingPieces) {
  const std::pair<std::size_t, std::string> pieces[] = {
      {0, ""},
      {1, "Ignoring 1 byte after the last whole record\r\n"},
      {119, "Ignoring 119 bytes after the last whole record\r\n"},
  };
  for (const auto& [piece, said] : pieces) {
    SCOPED_TRACE(piece);
    MemFileSystem fs;
    std::vector<unsigned char> index = MixedIndex(2);
    index.insert(index.end(), piece, 0xEE);
    fs.Put("zibba.idx", index);
    StringConsole console;
    EXPECT_EQ(idxconv::Run(fs, console), 0);
    EXPECT_EQ(console.text, kBanner + "01-25-88 14:05\r\n01-25-88 14:05\r\n" + said);
    const std::vector<unsigned char>& after = fs.entries["zibba.idx"].data;
    ASSERT_EQ(after.size(), index.size());
    EXPECT_TRUE(
        std::all_of(after.begin() + 240, after.end(), [](unsigned char b) { return b == 0xEE; }));
  }
}

// An index of more than 4 GiB, all zero but for two 2a records, one on each
// side of the 4 GiB mark. Only those two records are stored; every write must
// come at the position where the records before it end.
class SparseIndex final : public common::File {
 public:
  static constexpr std::uint64_t kRecords = (std::uint64_t{1} << 32) / common::kIndexRecordSize + 2;
  static constexpr std::uint64_t kSize = kRecords * common::kIndexRecordSize;

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, kSize - position_));
    std::fill_n(buffer, n, 0);
    for (const auto& [record, bytes] : stored) {
      const std::uint64_t at = record * common::kIndexRecordSize;
      if (at >= position_ && at + common::kIndexRecordSize <= position_ + n) {
        std::copy(bytes.begin(), bytes.end(), buffer + (at - position_));
      }
    }
    position_ += n;
    return common::IoResult::Done(n);
  }
  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (position_ % common::kIndexRecordSize != 0 || size % common::kIndexRecordSize != 0 ||
        position_ + size > kSize) {
      return common::IoResult::Stopped({"write", "ZIBBA.IDX", EINVAL});
    }
    writes.emplace_back(position_, size);
    for (auto& [record, bytes] : stored) {
      const std::uint64_t at = record * common::kIndexRecordSize;
      if (at >= position_ && at < position_ + size) {
        std::copy_n(buffer + (at - position_), common::kIndexRecordSize, bytes.begin());
      }
    }
    position_ += size;
    return common::IoResult::Done(size);
  }
  common::IoResult ReadAt(std::uint64_t at, unsigned char* buffer, std::size_t size) override {
    position_ = at;
    return Read(buffer, size);
  }
  common::IoResult WriteAt(std::uint64_t at, const unsigned char* buffer,
                           std::size_t size) override {
    position_ = at;
    return Write(buffer, size);
  }
  common::IoStatus Seek(std::uint64_t to) override {
    position_ = to;
    return common::IoStatus::Ok();
  }
  common::Sized Size() override { return common::Sized::Of(kSize); }
  common::IoStatus Sync() override { return common::IoStatus::Ok(); }
  void StartWriteback() override {}
  common::IoStatus Close() override { return common::IoStatus::Ok(); }

  std::map<std::uint64_t, std::vector<unsigned char>> stored;
  std::vector<std::pair<std::uint64_t, std::size_t>> writes;  // position and size

 private:
  std::uint64_t position_ = 0;
};

// Every other file than the sparse index, in memory.
struct SparseIndexNeighbours {
  MemFileSystem others;
};

// Hands out the one sparse index, which the test keeps; every other file
// lies in memory.
class SparseFileSystem final : public SparseIndexNeighbours, public common::DirectoryWrapper {
 public:
  explicit SparseFileSystem(SparseIndex& index) : DirectoryWrapper(others), index_(index) {}
  common::Listing List() override {
    common::Listing listing = others.List();
    listing.entries.emplace_back("ZIBBA.IDX");
    return listing;
  }
  common::Opened OpenReadWrite(std::string_view name) override {
    if (!common::SameNameIgnoringCase(name, "zibba.idx")) return others.OpenReadWrite(name);
    struct Ref final : common::File {
      explicit Ref(SparseIndex& f) : f(f) {}
      common::IoResult Read(unsigned char* p, std::size_t n) override { return f.Read(p, n); }
      common::IoResult Write(const unsigned char* p, std::size_t n) override {
        return f.Write(p, n);
      }
      common::IoResult ReadAt(std::uint64_t at, unsigned char* p, std::size_t n) override {
        return f.ReadAt(at, p, n);
      }
      common::IoResult WriteAt(std::uint64_t at, const unsigned char* p, std::size_t n) override {
        return f.WriteAt(at, p, n);
      }
      common::IoStatus Seek(std::uint64_t to) override { return f.Seek(to); }
      common::Sized Size() override { return f.Size(); }
      common::IoStatus Sync() override { return f.Sync(); }
      void StartWriteback() override { f.StartWriteback(); }
      common::IoStatus Close() override { return f.Close(); }
      SparseIndex& f;
    };
    return common::Opened::Of(std::make_unique<Ref>(index_), common::Presence::kFound);
  }
  common::LockTry TryLockDirectory(common::LockMode) override {
    return {common::LockTry::kTaken, std::make_unique<common::HeldLock>()};
  }

 private:
  SparseIndex& index_;
};

class CountingConsole final : public common::Console {
 public:
  using common::Console::Write;
  void Write(const char*, std::size_t size) override { bytes += size; }
  std::uint64_t bytes = 0;
};

TEST(IndexRunTest, PositionsPast4GiB) {
  const std::uint64_t below_mark = SparseIndex::kRecords - 3;  // ends below 4 GiB
  const std::uint64_t above_mark = SparseIndex::kRecords - 1;  // starts above it
  SparseIndex index;
  index.stored[below_mark] = Record(1, {88, 1, 25, 14, 5, 1});
  index.stored[above_mark] = Record(2, {90, 2, 3, 4, 5, 1});
  SparseFileSystem fs(index);
  CountingConsole console;
  EXPECT_EQ(idxconv::Run(fs, console), 0);
  // Only the batch that holds the two 2a records is written back: the last.
  ASSERT_EQ(index.writes.size(), 1u);
  EXPECT_LT(index.writes[0].first, below_mark * common::kIndexRecordSize);
  EXPECT_EQ(index.writes[0].first + index.writes[0].second, SparseIndex::kSize);
  EXPECT_EQ(index.stored[below_mark], Record(1, {0x39, 0x10, 0xA0, 0x70, 0, 0}));
  EXPECT_EQ(index.stored[above_mark], Record(2, {0x43, 0x14, 0xA0, 0x20, 0, 0}));
  // The banner and one line per record ("00-00-80 0:00" is 15 characters).
  EXPECT_EQ(console.bytes, 68 + (SparseIndex::kRecords - 2) * 15 + 16 + 15);
}

// Every operation fails in turn (once, from then on, or as a short write), or
// an interrupt comes at it. The index keeps its length; every record is in
// one layout or the other, unless a journal is left that the next run rolls
// back; and one more run gives exactly the undisturbed listing and index.
TEST(IndexRunTest, FaultSweep) {
  const std::size_t records = 4100;  // two batches
  const std::vector<unsigned char> original = MixedIndex(records);
  MemFileSystem clean;
  clean.Put("ZIBBA.IDX", original);
  StringConsole clean_console;
  ASSERT_EQ(idxconv::Run(clean, clean_console), 0);
  const std::vector<unsigned char> converted = clean.entries["ZIBBA.IDX"].data;

  // Groups of one batch each, and one group for both.
  for (const std::size_t group : {std::size_t{1}, kGroupBatches}) {
    MemFileSystem counted;
    counted.Put("ZIBBA.IDX", original);
    FaultFileSystem counting(counted, testing_support::kCountOnly);
    StringConsole ignored;
    common::NullConsole quiet;
    common::NoInterrupts none;
    ASSERT_EQ(idxconv::Run({counting, ignored, quiet, none}, group).ExitCode(), 0);
    // The operation fails once, from then on, or as a short write, or an
    // interrupt comes at it.
    for (const Fault kind : {Fault{}, Fault{.forever = true}, Fault{.short_write = true},
                             Fault{.interrupt = SIGINT}}) {
      std::size_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(testing::Message()
                     << "group " << group << " forever " << kind.forever << " short write "
                     << kind.short_write << " interrupt " << kind.interrupt << " operation " << n);
        MemFileSystem mem;
        mem.Put("ZIBBA.IDX", original);
        Fault fault = kind;
        fault.at = n;
        FaultFileSystem fs(mem, fault);
        StringConsole console;
        StringConsole status;
        const common::Outcome outcome = idxconv::Run({fs, console, status, fs.Interrupts()}, group);
        const int code = outcome.ExitCode();
        if (fs.Injected() == 0) break;
        const std::vector<unsigned char>& after = mem.entries["ZIBBA.IDX"].data;
        ASSERT_EQ(after.size(), original.size());
        const std::string& out = console.text;
        const bool journal_left = mem.entries.count(kJournalFile) != 0;
        EXPECT_EQ(out.rfind(kBanner, 0), 0u);
        if (outcome.IsInterrupted()) {
          EXPECT_EQ(kind.interrupt, SIGINT);
          // Stopped once it had started (not while it waited for the lock):
          // it says so.
          EXPECT_EQ(status.text, out.empty() ? "" : kInterruptedLine);
        } else if (code == 1) {
          // Every way out removes the journal, or rolls it back and then
          // removes it; a single fault leaves it only where it is that
          // removal's own.
          if (!kind.forever && !kind.short_write && kind.interrupt == 0) {
            EXPECT_TRUE(!journal_left || fs.FirstTarget() == kJournalFile) << out;
          }
          EXPECT_TRUE(out.ends_with("Read error!\r\n") || out.ends_with("Write error!\r\n") ||
                      out.ends_with("Can't read the directory!\r\n") ||
                      out == kBanner + std::string("Can't open \"ZIBBA.IDX\"!\r\n"))
              << out;
        } else {
          // Done, perhaps without the directory's lock.
          EXPECT_EQ(code, 0);
          EXPECT_EQ(out, clean_console.text);
          EXPECT_EQ(mem.entries.count(kJournalFile), 0u);
        }
        EXPECT_TRUE(journal_left || testing_support::EveryRecordWhole(after, original, converted));
        StringConsole again;
        EXPECT_EQ(idxconv::Run(mem, again), 0);
        EXPECT_EQ(again.text, clean_console.text);
        ASSERT_EQ(mem.entries["ZIBBA.IDX"].data, converted);
        EXPECT_EQ(mem.entries.size(), 1u);
      }
      EXPECT_EQ(n, counting.Seen() + 1);
    }
  }
}

// A power cut after every operation of a run in turn, with several choices of
// what the disk kept, and a kill (everything kept), over groups of one batch
// and of two: one more run on what is left lists every record as an
// undisturbed run does and leaves exactly its index, and no journal.
// Four batches: 2a records in the first, third and fourth, none in the
// second; and a trailing piece.
std::vector<unsigned char> FourBatchIndex() {
  std::vector<unsigned char> index;
  for (std::size_t i = 0; i < 3 * kBatchRecords + 100; ++i) {
    const bool old = i / kBatchRecords != 1 && i % 3 == 0;
    const std::vector<unsigned char> record =
        old ? Record(i, {88, 1, 25, 14, 5, 1}) : Record(i, {0x39, 0x10, 0xA0, 0x70, 0, 0});
    index.insert(index.end(), record.begin(), record.end());
  }
  index.insert(index.end(), 7, 0xEE);
  return index;
}

// Besides the seeds, the two tears are sure to split the six bytes of record
// 174, a 2a record of the first batch (bytes 20988 to 20993), at the sector
// boundary 20992.
static_assert(
    (174 * common::kIndexRecordSize + common::kChangedOffset) / 512 + 1 ==
    (174 * common::kIndexRecordSize + common::kChangedOffset + common::kChangedBytes - 1) / 512);

TEST(IndexRunTest, CrashAtEveryOperation) {
  const std::vector<unsigned char> original = FourBatchIndex();
  MemFileSystem board;
  board.Put("zibba.idx", original);
  for (const std::size_t group : {std::size_t{1}, std::size_t{2}}) {
    testing_support::CrashFileSystem clean(board, 0, 0);
    StringConsole clean_console;
    common::NullConsole status;
    common::NoInterrupts none;
    ASSERT_EQ(idxconv::Run({clean, clean_console, status, none}, group).ExitCode(), 0);
    const std::vector<unsigned char> converted = clean.Now().entries.at("zibba.idx").data;
    ASSERT_NE(converted, original);
    for (std::size_t n = 1; n <= clean.Operations(); ++n) {
      for (const testing_support::CrashChoice crash : testing_support::CrashChoices(5)) {
        SCOPED_TRACE(testing::Message() << "group " << group << " operation " << n << " seed "
                                        << crash.seed << " tear " << static_cast<int>(crash.tear));
        testing_support::CrashFileSystem fs(board, n, crash);
        StringConsole console;
        idxconv::Run({fs, console, status, none}, group);
        ASSERT_TRUE(fs.Crashed());
        MemFileSystem after = fs.AfterCrash();
        // A run that ended has its work on the disk.
        if (n == clean.Operations()) {
          ASSERT_EQ(after.entries.size(), 1u);
          ASSERT_TRUE(after.entries.at("zibba.idx").data == converted);
        }
        StringConsole again;
        StringConsole said;
        ASSERT_EQ(idxconv::Run({after, again, said, none}, group).ExitCode(), 0);
        EXPECT_EQ(again.text, clean_console.text);
        ASSERT_EQ(after.entries.size(), 1u);
        ASSERT_TRUE(after.entries.at("zibba.idx").data == converted);
        // The journal, when one was left, is named in one line.
        EXPECT_TRUE(said.text.empty() ||
                    said.text ==
                        "IDXCONV.JNL: undoing the part of an interrupted conversion it holds\n")
            << said.text;
      }
    }
  }
}

// The same sweep where the file-size limit keeps the journal from being
// written whole: the crash double answers as the board is, and a crash at
// each operation, with one more run after it, leaves the index as it was
// and no journal, as an undisturbed run does.
TEST(IndexRunTest, CrashAtEveryOperationWhereTheJournalCannotBeWritten) {
  const std::vector<unsigned char> original = FourBatchIndex();
  MemFileSystem board;
  board.Put("zibba.idx", original);
  board.file_size_limit = 100;
  testing_support::CrashFileSystem clean(board, 0, 0);
  StringConsole clean_console;
  common::NullConsole status;
  common::NoInterrupts none;
  ASSERT_EQ(idxconv::Run({clean, clean_console, status, none}).ExitCode(), 1);
  ASSERT_TRUE(clean_console.text.ends_with("Write error!\r\n")) << clean_console.text;
  ASSERT_EQ(clean.Now().entries.size(), 1u);
  for (std::size_t n = 1; n <= clean.Operations(); ++n) {
    for (const testing_support::CrashChoice crash : testing_support::CrashChoices(5)) {
      SCOPED_TRACE(testing::Message() << "operation " << n << " seed " << crash.seed << " tear "
                                      << static_cast<int>(crash.tear));
      testing_support::CrashFileSystem fs(board, n, crash);
      StringConsole console;
      idxconv::Run({fs, console, status, none});
      ASSERT_TRUE(fs.Crashed());
      MemFileSystem after = fs.AfterCrash();
      StringConsole again;
      ASSERT_EQ(idxconv::Run({after, again, status, none}).ExitCode(), 1);
      ASSERT_EQ(after.entries.size(), 1u);
      ASSERT_TRUE(after.entries.at("zibba.idx").data == original);
    }
  }
}

// A crash of the run that undoes a journal, after each of its operations:
// the journal is removed only once what it put back is on the disk, so one
// more run still gives the undisturbed index.
TEST(IndexRunTest, CrashWhileUndoingAJournal) {
  MemFileSystem board;
  board.Put("zibba.idx", FourBatchIndex());
  common::NullConsole status;
  common::NoInterrupts none;
  testing_support::CrashFileSystem clean(board, 0, 0);
  StringConsole clean_console;
  ASSERT_EQ(idxconv::Run({clean, clean_console, status, none}, 1).ExitCode(), 0);
  const std::vector<unsigned char> converted = clean.Now().entries.at("zibba.idx").data;
  // Boards that a power cut left with a journal and an index part-converted.
  std::vector<MemFileSystem> boards;
  for (std::size_t n = 1; n <= clean.Operations() && boards.size() < 3; ++n) {
    testing_support::CrashFileSystem fs(board, n, 7);
    StringConsole ignored;
    idxconv::Run({fs, ignored, status, none}, 1);
    const MemFileSystem& left = fs.AfterCrash();
    if (left.entries.count(kJournalFile) != 0 &&
        left.entries.at("zibba.idx").data != board.entries.at("zibba.idx").data) {
      boards.push_back(left);
    }
  }
  ASSERT_GE(boards.size(), 3u);
  for (std::size_t b = 0; b < boards.size(); ++b) {
    testing_support::CrashFileSystem undo(boards[b], 0, 0);
    StringConsole ignored;
    ASSERT_EQ(idxconv::Run({undo, ignored, status, none}, 1).ExitCode(), 0);
    for (std::size_t n = 1; n <= undo.Operations(); ++n) {
      for (const testing_support::CrashChoice crash : testing_support::CrashChoices(4)) {
        SCOPED_TRACE(testing::Message() << "board " << b << " operation " << n << " seed "
                                        << crash.seed << " tear " << static_cast<int>(crash.tear));
        testing_support::CrashFileSystem fs(boards[b], n, crash);
        StringConsole cut;
        idxconv::Run({fs, cut, status, none}, 1);
        MemFileSystem after = fs.AfterCrash();
        StringConsole again;
        ASSERT_EQ(idxconv::Run({after, again, status, none}, 1).ExitCode(), 0);
        EXPECT_EQ(again.text, clean_console.text);
        ASSERT_TRUE(after.entries.at("zibba.idx").data == converted);
      }
    }
  }
}

// Journals that a killed run left, over an index it had half converted:
// whole entries are rolled back and converted again; a torn one, one of
// another group, one of another format version and one of an index of
// another length are left alone.
TEST(IndexRunTest, JournalLeftByAKilledRun) {
  const std::size_t records = kBatchRecords + 904;
  const std::vector<unsigned char> original = MixedIndex(records);
  MemFileSystem clean;
  clean.Put("ZIBBA.IDX", original);
  StringConsole clean_console;
  ASSERT_EQ(idxconv::Run(clean, clean_console), 0);
  const std::vector<unsigned char> converted = clean.entries["ZIBBA.IDX"].data;
  // The journal of a run over the whole index, as a kill after its commit
  // leaves it.
  testing_support::CrashFileSystem killed(
      [&] {
        MemFileSystem board;
        board.Put("ZIBBA.IDX", original);
        return board;
      }(),
      9, 0);  // after "sync ." of the journal
  StringConsole ignored;
  ASSERT_EQ(idxconv::Run(killed, ignored), 0);
  ASSERT_TRUE(killed.Crashed());
  const std::vector<unsigned char> journal = killed.AfterCrash().entries.at(kJournalFile).data;
  ASSERT_EQ(journal.size(), 2u * 32 + 6 * records + 2 * 4);

  // The first batch converted, the second not yet.
  std::vector<unsigned char> half = original;
  std::copy(converted.begin(), converted.begin() + kBatchBytes, half.begin());
  std::vector<unsigned char> torn = journal;
  torn[44] ^= 1;  // in the first entry
  std::vector<unsigned char> other_group = journal;
  other_group[32 + 6 * kBatchRecords + 4 + 8] = 9;  // the second entry's group
  std::vector<unsigned char> other_version = journal;
  // The first entry of another format version, its checksum made right.
  other_version[4] = 2;
  const std::size_t first_body = 32 + 6 * kBatchRecords;
  common::EncodeFixed32(other_version.data() + first_body,
                        common::Crc32({other_version.data(), first_body}));
  // An index whose first record has other bytes than the journal saved: an
  // entry that were applied would put those back.
  std::vector<unsigned char> edited = converted;
  for (std::size_t i = 0; i < 6; ++i)
    edited[108 + i] = static_cast<unsigned char>(i < 4 ? i + 1 : 0);
  std::vector<unsigned char> longer = half;
  longer.resize(half.size() + common::kIndexRecordSize);
  // Record 0 (2a before) with its first three bytes converted and the rest
  // not yet, as a torn write leaves it; records 2 and 4 written since, by the
  // board (a 2b date of its own) and by hand (zeroed).
  const auto at = [](std::size_t record, std::size_t byte) {
    return static_cast<std::ptrdiff_t>(record * common::kIndexRecordSize + 108 + byte);
  };
  std::vector<unsigned char> torn_record = half;
  std::copy(original.begin() + at(0, 3), original.begin() + at(0, 6),
            torn_record.begin() + at(0, 3));
  std::vector<unsigned char> written_since = torn_record;
  std::vector<unsigned char> written_since_after = converted;
  const std::vector<unsigned char> board_date = {0x3A, 0x10, 0xA0, 0x48, 0, 0};
  const std::vector<unsigned char> by_hand = {0, 0, 0, 0, 0, 0};
  std::copy(board_date.begin(), board_date.end(), written_since.begin() + at(2, 0));
  std::copy(board_date.begin(), board_date.end(), written_since_after.begin() + at(2, 0));
  std::copy(by_hand.begin(), by_hand.end(), written_since.begin() + at(4, 0));
  std::copy(by_hand.begin(), by_hand.end(), written_since_after.begin() + at(4, 0));
  struct Case {
    const char* name;
    std::vector<unsigned char> index, journal, after;
    std::string kept;  // what standard error says of records written since
  };
  std::vector<unsigned char> longer_after = converted;
  longer_after.resize(converted.size() + common::kIndexRecordSize);
  const Case cases[] = {
      {"whole", half, journal, converted, ""},
      {"torn first entry: the index was not touched", original, torn, converted, ""},
      {"a second group's entry is not this group's", half, other_group, converted, ""},
      {"an entry of another format version is not applied", edited, other_version, edited, ""},
      {"an index of another length", longer, journal, longer_after, ""},
      {"a record torn between the layouts", torn_record, journal, converted, ""},
      {"records written since stay", written_since, journal, written_since_after,
       "IDXCONV.JNL: 2 records hold bytes that the interrupted conversion did not write, and "
       "stay as they are\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem fs;
    fs.Put("ZIBBA.IDX", c.index);
    fs.Put("idxconv.jnl", c.journal);
    StringConsole out, status;
    common::NoInterrupts none;
    EXPECT_EQ(idxconv::Run({fs, out, status, none}).ExitCode(), 0);
    EXPECT_EQ(status.text,
              "IDXCONV.JNL: undoing the part of an interrupted conversion it holds\n" + c.kept);
    EXPECT_EQ(fs.entries.size(), 1u);
    EXPECT_TRUE(fs.entries["ZIBBA.IDX"].data == c.after)
        << testing_support::DescribeDifference(c.after, fs.entries["ZIBBA.IDX"].data);
  }
}

TEST(IndexRunTest, WaitsForAnotherRunAndStopsWhileWaitingOnlyForAnInterrupt) {
  for (const int signal : {0, SIGTERM}) {
    MemFileSystem fs;
    fs.Put("ZIBBA.IDX", MixedIndex(10));
    fs.lock_busy_tries = 1;
    StringConsole out, status;
    TestInterrupts interrupts;
    interrupts.signal = signal;
    const common::Outcome outcome = idxconv::Run({fs, out, status, interrupts});
    const int code = outcome.ExitCode();
    EXPECT_EQ(status.text, common::kWaitingLine);
    if (signal != 0) {
      EXPECT_TRUE(outcome.IsInterrupted());
      EXPECT_EQ(out.text, "");
      EXPECT_TRUE(fs.log.empty());
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(fs.held_lock, common::LockMode::kExclusive);
      EXPECT_TRUE(out.text.starts_with(kBanner));
    }
  }
}

// One 2a record in an index of three batches, at either end of a batch or
// inside one: only its batch is journaled and written back, converted, and a
// second run writes nothing at all.
TEST(IndexRunTest, OnlyTheBatchThatHoldsA2aRecordIsWrittenBack) {
  const std::size_t records = 2 * kBatchRecords + 808;
  for (const std::size_t old :
       {std::size_t{0}, kBatchRecords - 1, kBatchRecords, kBatchRecords + kBatchRecords / 2,
        2 * kBatchRecords - 1, records - 1}) {
    SCOPED_TRACE(old);
    std::vector<unsigned char> index, converted;
    for (std::size_t i = 0; i < records; ++i) {
      // The 2a record of 01-25-88 14:05 among 2b records of the same date.
      const std::vector<unsigned char> record =
          Record(i, i == old ? std::array<unsigned char, 6>{88, 1, 25, 14, 5, 1}
                             : std::array<unsigned char, 6>{0x39, 0x10, 0xA0, 0x70, 0, 0});
      const std::vector<unsigned char> made = Record(i, {0x39, 0x10, 0xA0, 0x70, 0, 0});
      index.insert(index.end(), record.begin(), record.end());
      converted.insert(converted.end(), made.begin(), made.end());
    }
    ASSERT_NE(converted, index);
    MemFileSystem fs;
    fs.Put("ZIBBA.IDX", index);
    StringConsole console;
    EXPECT_EQ(idxconv::Run(fs, console), 0);
    EXPECT_TRUE(fs.entries["ZIBBA.IDX"].data == converted);
    std::vector<std::string> writes;
    for (const std::string& entry : fs.log) {
      if (entry.rfind("write", 0) == 0) writes.push_back(entry);
    }
    // The journal holds the one batch that changes.
    const std::size_t batch = old / kBatchRecords;
    const std::size_t batch_records = std::min(kBatchRecords, records - batch * kBatchRecords);
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "write IDXCONV.JNL 0 " + std::to_string(32 + 6 * batch_records + 4),
                          "write ZIBBA.IDX " + std::to_string(batch * kBatchBytes) + " " +
                              std::to_string(batch_records * common::kIndexRecordSize)}));
    fs.log.clear();
    StringConsole again;
    EXPECT_EQ(idxconv::Run(fs, again), 0);
    EXPECT_EQ(again.text, console.text);
    for (const std::string& entry : fs.log) EXPECT_NE(entry.rfind("write", 0), 0u) << entry;
  }
}

}  // namespace
}  // namespace idxconv
