#include "idxconv/undo_journal.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "idxconv/index_records.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace idxconv {
namespace {

using testing_support::MemFileSystem;
using testing_support::StringConsole;
using Bytes = std::vector<unsigned char>;

// Bytes 108 to 113 of a record in the 2a layout, and as the conversion
// leaves them.
const Bytes kSaved = {88, 1, 25, 14, 5, 1};
const Bytes kConverted = {0x39, 0x10, 0xA0, 0x70, 0, 0};

constexpr std::size_t kRecord = 120;
constexpr std::size_t kChanged = 108;

// An index of `count` records, each holding `changed` at bytes 108 to 113
// and its number in every other byte.
Bytes Index(std::size_t count, const Bytes& changed) {
  Bytes index(count * kRecord);
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < kRecord; ++i)
      index[r * kRecord + i] = static_cast<unsigned char>(r);
    std::copy(changed.begin(), changed.end(),
              index.begin() + static_cast<long>(r * kRecord + kChanged));
  }
  return index;
}

void Put32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Put64(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One entry as the journal's layout has it: "IDXJ", version, group, the
// index's length, position, count, the saved bytes, CRC-32 of all before.
struct EntryFields {
  std::string magic = "IDXJ";
  std::uint32_t version = 1;
  std::uint32_t group = 1;
  std::uint64_t index_size = 2 * kRecord;
  std::uint64_t position = 0;
  std::uint32_t count = 2;
  std::size_t saved_records = 2;
};

Bytes Entry(const EntryFields& f) {
  Bytes entry(f.magic.begin(), f.magic.end());
  Put32(entry, f.version);
  Put32(entry, f.group);
  Put64(entry, f.index_size);
  Put64(entry, f.position);
  Put32(entry, f.count);
  for (std::size_t r = 0; r < f.saved_records; ++r)
    entry.insert(entry.end(), kSaved.begin(), kSaved.end());
  Put32(entry, common::Crc32(entry));
  return entry;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A run's roll-back of the journal that an earlier run left, over the index
// of the file system.
common::Outcome RollBack(MemFileSystem& disk, StringConsole& status) {
  common::FileSystem fs = testing_support::Listed(disk);
  common::Opened index = fs.OpenReadWrite("ZIBBA.IDX");
  if (!index.file) return common::Outcome::Failed("no index");
  std::vector<unsigned char> buffer(kBatchBytes);
  const common::Outcome outcome =
      RollBackJournal(fs, *index.file, buffer, status, JournalOf::kEarlierRun);
  index.file->Close();
  return outcome;
}

// The CRC that the layout names, by its check value.
TEST(UndoJournalTest, ChecksumIsCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(common::Crc32(Bytes(check.begin(), check.end())), 0xCBF43926u);
}

// A journal written by hand to the documented layout, changed at fixed
// places, over an index of two converted records: whether its entries put
// the records back, what is said, and the journal gone either way.
TEST(UndoJournalTest, EntriesCountOnlyAsTheLayoutSays) {
  const Bytes whole = Entry({});
  const auto with = [](std::function<void(EntryFields&)> change) {
    EntryFields f;
    change(f);
    return Entry(f);
  };
  const auto set_byte = [&whole](std::size_t at, unsigned char value) {
    Bytes changed = whole;
    changed[at] = value;
    return changed;
  };
  const auto increment_byte = [&whole](std::size_t at) {
    Bytes changed = whole;
    ++changed[at];
    return changed;
  };
  const Bytes converted = Index(2, kConverted);
  const Bytes rolled_back = Index(2, kSaved);
  Bytes half_converted = converted;
  std::copy(kSaved.begin(), kSaved.end(), half_converted.begin() + kRecord + kChanged);
  struct Case {
    const char* what;
    Bytes journal;
    Bytes index_before;
    Bytes index_after;
    std::string said;
  };
  const std::string undoing =
      "IDXCONV.JNL: undoing the part of an interrupted conversion it holds\n";
  const Case cases[] = {
      {"a whole entry", whole, converted, rolled_back, undoing},
      {"a record that was only half written back", whole, half_converted, rolled_back, undoing},
      {"a record written since by another", whole,
       [&] {
         Bytes index = converted;
         index[kRecord + kChanged] = 0x77;
         return index;
       }(),
       [&] {
         Bytes index = rolled_back;
         std::copy(kConverted.begin(), kConverted.end(), index.begin() + kRecord + kChanged);
         index[kRecord + kChanged] = 0x77;
         return index;
       }(),
       undoing +
           "IDXCONV.JNL: 1 record holds bytes that the interrupted conversion did not write, and "
           "stays as it is\n"},
      {"another magic", with([](EntryFields& f) { f.magic = "IDXK"; }), converted, converted,
       undoing},
      {"another version", with([](EntryFields& f) { f.version = 2; }), converted, converted,
       undoing},
      {"another index's length", with([](EntryFields& f) { f.index_size = 3 * kRecord; }),
       converted, converted, undoing},
      {"no records", with([](EntryFields& f) {
         f.count = 0;
         f.saved_records = 0;
       }),
       converted, converted, undoing},
      {"more records than an entry holds", with([](EntryFields& f) { f.count = 4097; }), converted,
       converted, undoing},
      {"a position past the index", with([](EntryFields& f) { f.position = 2 * kRecord; }),
       converted, converted, undoing},
      {"a position that leaves one record in the index",
       with([](EntryFields& f) { f.position = kRecord; }), converted,
       [&] {
         Bytes index = converted;
         std::copy(kSaved.begin(), kSaved.end(), index.begin() + kRecord + kChanged);
         return index;
       }(),
       undoing},
      {"a torn magic", increment_byte(0), converted, converted, undoing},
      {"a torn group", increment_byte(8), converted, converted, undoing},
      {"a torn version", set_byte(4, 0), converted, converted, undoing},
      {"a torn position", increment_byte(20), converted, converted, undoing},
      {"a torn saved byte", increment_byte(32), converted, converted, undoing},
      {"a torn checksum", increment_byte(whole.size() - 1), converted, converted, undoing},
      {"cut short", Bytes(whole.begin(), whole.end() - 1), converted, converted, undoing},
      {"a second entry of another group",
       Concat({with([](EntryFields& f) {
                 f.count = 1;
                 f.saved_records = 1;
               }),
               with([](EntryFields& f) {
                 f.group = 2;
                 f.position = kRecord;
                 f.count = 1;
                 f.saved_records = 1;
               })}),
       converted,
       [&] {
         Bytes index = converted;
         std::copy(kSaved.begin(), kSaved.end(), index.begin() + kChanged);
         return index;
       }(),
       undoing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemFileSystem fs;
    fs.Put("ZIBBA.IDX", c.index_before);
    fs.Put("IDXCONV.JNL", c.journal);
    StringConsole status;
    const common::Outcome outcome = RollBack(fs, status);
    EXPECT_TRUE(outcome.IsOk()) << outcome.Message();
    EXPECT_TRUE(fs.entries.at("ZIBBA.IDX").data == c.index_after);
    EXPECT_EQ(fs.entries.count("IDXCONV.JNL"), 0u);
    EXPECT_EQ(status.text, c.said);
  }
}

// An entry of as many records as an entry holds, four batches of this
// program, as a run of an earlier release with larger batches left it, goes
// back whole through a buffer of one batch.
TEST(UndoJournalTest, AnEntryOfSeveralBatchesGoesBackWhole) {
  constexpr std::size_t kRecords = kMaxEntryRecords;
  static_assert(kRecords > kBatchRecords);
  MemFileSystem fs;
  fs.Put("ZIBBA.IDX", Index(kRecords, kConverted));
  fs.Put("IDXCONV.JNL", Entry({.index_size = kRecords * kRecord,
                               .count = static_cast<std::uint32_t>(kRecords),
                               .saved_records = kRecords}));
  StringConsole status;
  EXPECT_TRUE(RollBack(fs, status).IsOk());
  EXPECT_EQ(status.text, "IDXCONV.JNL: undoing the part of an interrupted conversion it holds\n");
  EXPECT_TRUE(fs.entries["ZIBBA.IDX"].data == Index(kRecords, kSaved));
  EXPECT_EQ(fs.entries.count("IDXCONV.JNL"), 0u);
}

// An entry whose check value is right but which no conversion writes (it
// starts off a record) makes the whole journal someone else's: nothing of
// it is applied, the journal stays, and the run is told why.
TEST(UndoJournalTest, AnEntryOffARecordIsNoConversionsAndNothingIsApplied) {
  EntryFields off;
  off.position = 60;
  off.count = 1;
  off.saved_records = 1;
  const Bytes journal = Concat({Entry({}), Entry(off)});
  MemFileSystem fs;
  fs.Put("ZIBBA.IDX", Index(2, kConverted));
  fs.Put("IDXCONV.JNL", journal);
  StringConsole status;
  const common::Outcome outcome = RollBack(fs, status);
  EXPECT_TRUE(outcome.IsFailed());
  EXPECT_EQ(outcome.ExitCode(), 1);
  EXPECT_TRUE(fs.entries.at("ZIBBA.IDX").data == Index(2, kConverted));
  EXPECT_TRUE(fs.entries.at("IDXCONV.JNL").data == journal);
  EXPECT_EQ(status.text,
            "IDXCONV.JNL: an entry for byte 60 of ZIBBA.IDX does not start at a record, so no "
            "conversion wrote it: it is not idxconv's own, and is not applied; move it away after "
            "checking ZIBBA.IDX\n");
}

}  // namespace
}  // namespace idxconv
