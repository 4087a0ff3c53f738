// The undo journal of a conversion, "IDXCONV.JNL" in the board's directory,
// by which a conversion that a kill, a crash or a power cut stopped halfway
// is undone by the next run, which then converts from the start.
//
// The conversion changes only bytes 108 to 113 of a record. Before a group of
// batches is written back, those six bytes of every record of each batch that
// will change go to the journal, one entry a batch, and the journal is
// synced; only then is the index written, and it is synced before the journal
// is written again (for the next group, from its start) or removed.
//
// An entry, little-endian throughout:
//
//   0   4  "IDXJ"
//   4   4  format version: kJournalVersion
//   8   4  group number: 1 for the first group of a run, then 2, ...
//  12   8  the index's length in bytes
//  20   8  position of the batch's first record in the index
//  28   4  number of records, 1 to 4096
//  32  6n  bytes 108 to 113 of each record, as they were
//  ..   4  CRC-32 of everything before it in the entry
//
// The entries that count are those from the start of the file of this
// format version, with the group number of the first and a right checksum,
// up to the first that is not. A torn entry was never followed by a write to
// the index: the index is written only after every entry of its group is
// synced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/board_layout.h"
#include "common/console.h"
#include "common/file_system.h"
#include "common/outcome.h"

namespace idxconv {

using common::kJournalFile;
inline constexpr std::uint32_t kJournalVersion = 1;
// The most records an entry holds: a batch of this program is fewer, but a
// journal that a run of an earlier release left, whose batches held 4096
// records, is rolled back all the same.
inline constexpr std::size_t kMaxEntryRecords = 4096;

// A group's entries reach the journal in writes of up to this many bytes
// (some 170 entries of a batch each), and the last with the group's commit.
inline constexpr std::size_t kJournalPieceBytes = std::size_t{1} << 20;
// The disk is started on the index's converted bytes each time this many
// more were written, so that it works while the conversion goes on and the
// sync at the group's end finds little left to write.
inline constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

// The two failures of a conversion, as idxconv says them.
inline common::Outcome ReadError(common::IoStatus cause = {}) {
  return common::Outcome::Failed("Read error!\r\n", std::move(cause));
}
inline common::Outcome WriteError(common::IoStatus cause = {}) {
  return common::Outcome::Failed("Write error!\r\n", std::move(cause));
}

// Writes the journal's groups and, through it, the index; removes the journal
// when the conversion is done. The index is synced before the journal is
// written again or removed: a group cannot begin, nor the journal go, while
// the index holds writes that were not synced.
class JournalWriter {
 public:
  JournalWriter(common::FileSystem& fs, common::File& index, std::uint64_t index_size);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Starts the next group, written from the start of the journal. Failed
  // when the journal cannot be made or positioned, or the index holds
  // writes not yet synced.
  common::Outcome BeginGroup();
  // True once the journal file is made.
  bool Made() const { return file_ != nullptr; }
  // Adds the entry of the `count` records at `records`, which lie at
  // `position` of the index, as they are before their conversion. The
  // entries are written to the journal a piece at a time: failed when a
  // write of one failed.
  common::Outcome Add(std::uint64_t position, const unsigned char* records, std::size_t count);
  // Makes the group durable: the journal written out and synced, and, the
  // first time, its directory entry too.
  common::Outcome Commit();
  // Writes converted records of the committed group back into the index at
  // `position`, and starts the disk writing them every kWritebackBytes.
  common::Outcome WriteIndex(std::uint64_t position, const unsigned char* bytes, std::size_t size);
  // Syncs the index: the group's writes are on the disk.
  common::Outcome SyncIndex();
  // Closes the journal and keeps it, for a roll-back.
  void Close();
  // Closes and removes the journal, and syncs the directory. Ok when there
  // was none; failed, with the journal kept, while the index holds writes
  // not yet synced.
  common::Outcome Remove();

 private:
  common::FileSystem& fs_;
  common::File& index_;
  std::uint64_t index_size_;
  // Writes out the entries that were added since the last write.
  common::Outcome WriteEntries();

  common::FileHandle file_;
  // The entries not yet written, and where in the journal they go.
  std::vector<unsigned char> entries_;
  std::size_t held_ = 0;
  std::uint64_t written_ = 0;
  // The index's bytes written since the disk was last started on them.
  std::uint64_t unstarted_ = 0;
  std::uint32_t group_ = 0;
  bool entry_synced_ = false;  // the directory knows the journal
  bool index_dirty_ = false;   // written since its last sync
};

// Whose journal a roll-back finds: one that an earlier run left (killed, or
// cut off), which it says it undoes, or this run's own after a failure.
enum class JournalOf { kEarlierRun, kThisRun };

// Finds the journal, rolls its whole entries back into the index through
// `buffer`, which holds at least one batch (an entry of more records goes
// back a batch at a time), syncs the index, removes the
// journal and syncs the directory. A journal with an entry that no
// conversion writes (see FindForeignEntry) is not applied at all: `status`
// says so, and the outcome is failed with the index and the journal as they
// were. Bytes that are as the journal has them
// are not written, so that a roll-back after a write cut short by a
// file-size limit stays within what that write reached. A record is put back
// only where each of its six bytes is the saved one or the one that the
// conversion of the saved record gives; one that holds anything else was
// written since, and stays: `status` says how many. Ok when there was none,
// or it was rolled back and is gone; else the journal stays for the next run.
common::Outcome RollBackJournal(common::FileSystem& fs, common::File& index,
                                std::span<unsigned char> buffer, common::Console& status,
                                JournalOf whose);

// What a conversion makes of the journal that is there, before it converts
// anything: none; an entry that is no regular file (no journal, and nothing
// is converted while it is there); one that cannot be read; one with an
// entry that no conversion writes, by the index of `index_size` bytes when
// that can be told (not applied, and nothing is converted); or a
// conversion's own, which is rolled back. Names that differ only in case
// from it are among its entries: of those, none can be told to be the
// conversion's.
struct JournalFound {
  enum What { kAbsent, kNotAFile, kUnreadable, kForeign, kConversions } what = kAbsent;
  common::Lookup found;          // the journal's entry first, then its twins, and what the entry is
  std::uint64_t foreign_at = 0;  // kForeign: the position the entry names
  common::FileHandle file;       // kConversions: the journal, open for reading
};
JournalFound ExamineJournal(common::FileSystem& fs, std::optional<std::uint64_t> index_size);

// Where the first entry that counts in the journal of an index of
// `index_size` bytes lies, when no conversion writes it: one that does not
// start at a record, so that its saved bytes would land elsewhere than in a
// record's date and time. None when every entry is a conversion's, or the
// journal cannot be read (the roll-back then says so).
std::optional<std::uint64_t> FindForeignEntry(common::File& journal, std::uint64_t index_size);
// Why such a journal is no conversion's: "an entry for byte 60 of ZIBBA.IDX
// does not start at a record, so no conversion wrote it".
std::string WhyNotAConversionsJournal(std::uint64_t position);

// The length of the index that the journal's first whole entry belongs to;
// none when it holds no whole entry or cannot be read.
std::optional<std::uint64_t> JournalIndexSize(common::File& journal);

}  // namespace idxconv
