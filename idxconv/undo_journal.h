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
//   4   4  group number: 1 for the first group of a run, then 2, ...
//   8   8  the index's length in bytes
//  16   8  position of the batch's first record in the index
//  24   4  number of records, 1 to 4096
//  28  6n  bytes 108 to 113 of each record, as they were
//  ..   4  CRC-32 of everything before it in the entry
//
// The entries that count are those from the start of the file with the
// group number of the first and a right checksum, up to the first that is
// not. A torn entry was never followed by a write to the index: the index
// is written only after every entry of its group is synced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/board_layout.h"
#include "common/file_system.h"

namespace idxconv {

using common::kJournalFile;

// Writes the journal's groups; removes the journal when the conversion is done.
class JournalWriter {
 public:
  JournalWriter(common::FileSystem& fs, std::uint64_t index_size);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Starts the next group, written from the start of the journal; the index
  // must be synced since the last group. False when the journal cannot be
  // made or positioned.
  bool BeginGroup();
  // Adds the entry of the `count` records at `records`, which lie at
  // `position` of the index, as they are before their conversion.
  bool Add(std::uint64_t position, const unsigned char* records, std::size_t count);
  // Makes the group durable: the journal written out and synced, and, the
  // first time, its directory entry too.
  bool Commit();
  // Closes and removes the journal, and syncs the directory; the index must
  // be synced before. True when there was none.
  bool Remove();

 private:
  common::FileSystem& fs_;
  std::uint64_t index_size_;
  common::FileHandle file_;
  std::vector<unsigned char> entry_;
  std::uint32_t group_ = 0;
  bool entry_synced_ = false;  // the directory knows the journal
};

enum class RollBackResult {
  kDone,         // every whole entry is back in the index, which is synced
  kReadFailed,   // the journal or the index could not be read
  kWriteFailed,  // the index could not be written or synced
};

// A journal as the next run, or this one after a failure, finds it.
class JournalReader {
 public:
  explicit JournalReader(common::File& journal) : journal_(journal) {}
  // Rolls the journal's whole entries back into the index through `buffer`,
  // which holds at least one batch, and syncs the index. Bytes that are as
  // the journal has them are not written, so that a rollback after a write
  // cut short by a file-size limit stays within what that write reached.
  // A record is put back only where each of its six bytes is the saved one or
  // the one that the conversion of the saved record gives; one that holds
  // anything else was written since, and stays (KeptRecords counts them).
  RollBackResult RollBackInto(common::File& index, std::span<unsigned char> buffer);
  // The records that the rollback left as they were, written since.
  std::uint64_t KeptRecords() const { return kept_; }
  // The length of the index that the journal's first whole entry belongs
  // to; none when it holds no whole entry or cannot be read.
  std::optional<std::uint64_t> IndexSize();

 private:
  common::File& journal_;
  std::uint64_t kept_ = 0;
};

}  // namespace idxconv
