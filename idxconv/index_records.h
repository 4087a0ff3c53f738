// The message index's records, below any run: the two layouts of a record's
// date and time, the conversion of one record, its listing line, and the
// batches in which records move through memory.
//
// A record is 120 bytes; bytes 108 to 113 hold its date and time. In the 2b
// layout they are the MS-DOS packed `date` and `time` words and a zero
// `mark`; in the 2a layout they are year, month, day, hour and minute bytes,
// and `mark` (minute and byte 113) is nonzero. `mark` alone tells them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/board_layout.h"
#include "common/coding.h"
#include "common/file_system.h"

namespace idxconv {

// True when the record is still in the 2a layout: its `mark` is nonzero.
// Inline, as the runs ask it of every record.
inline bool Has2aLayout(const unsigned char* record) {
  return common::DecodeFixed16(record + common::kMarkOffset) != 0;
}

// Converts one record in place when its `mark` is nonzero; true when it did.
bool ConvertRecord(unsigned char* record);

// The longest listing line: "15-31-143 31:63\r\n".
inline constexpr std::size_t kMaxListingLine = 17;

// The listing line of a record: date, a space, time, CR LF; at most
// kMaxListingLine characters.
char* ListRecord(char* out, const unsigned char* record);

// The records of the index move through memory this many at a time: a batch
// is read, converted, listed and written back whole, and a journal entry
// holds what one batch needs to be put back. A batch (120 KiB) and its
// listing stay in the processor's own cache between the read that fills it
// and the listing that reads it.
inline constexpr std::size_t kBatchRecords = 1024;
inline constexpr std::size_t kBatchBytes = kBatchRecords * common::kIndexRecordSize;

// One batch as it was read.
struct BatchRead {
  bool ok = false;           // false: the read failed
  common::IoStatus status;   // the read's
  std::size_t whole = 0;     // the length of its whole records
  bool at_end = false;       // the read met the end of the index
  std::size_t trailing = 0;  // at the end: the bytes after the last whole record
};

// Reads the next batch of the index, from where the file stands, into
// `buffer`, which holds kBatchBytes.
BatchRead ReadBatch(common::File& index, std::span<unsigned char> buffer);

// A conversion reads and writes the index in pieces of up to this many
// batches (720 KiB), each in one call. A larger piece saves calls but no
// time: once it no longer fits in the processor's cache beside its listing,
// every byte goes to memory and back between the read and the write.
inline constexpr std::size_t kPieceBatches = 6;
inline constexpr std::size_t kPieceBytes = kPieceBatches * kBatchBytes;

// Reads the batches of the index at `position`, as many as `buffer` holds
// (a whole number of them), in one positioned read.
BatchRead ReadBatchesAt(common::File& index, std::uint64_t position,
                        std::span<unsigned char> buffer);

}  // namespace idxconv
