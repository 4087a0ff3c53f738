#include "idxconv/index_records.h"

#include "common/coding.h"
#include "idxconv/listing_line.h"

namespace idxconv {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

}  // namespace

bool ConvertRecord(unsigned char* record) {
  unsigned char* words = record + common::kDateOffset;
  if (!Has2aLayout(record)) return false;
  // Each step reads only bytes that the steps before it left alone.
  const unsigned old_year = words[0];
  const unsigned old_month = words[1];
  const unsigned old_day = words[2];
  const std::uint16_t date =
      static_cast<std::uint16_t>(((old_year - 80u) << 9) | (old_month << 5) | old_day);
  EncodeFixed16(record + common::kDateOffset, date);
  const unsigned old_hour = words[3];
  const unsigned old_minute = words[4];
  const std::uint16_t time = static_cast<std::uint16_t>((old_hour << 11) | (old_minute << 5));
  EncodeFixed16(record + common::kTimeOffset, time);
  EncodeFixed16(record + common::kMarkOffset, 0);
  return true;
}

char* ListRecord(char* out, const unsigned char* record) { return ListingLine(out, record); }

namespace {

// The batches that a read of `wanted` bytes that moved `read` found.
BatchRead Found(const common::IoResult& read, std::size_t wanted) {
  BatchRead batch;
  batch.status = read.status;
  if (!read.IsOk()) return batch;
  batch.ok = true;
  // The batch is a whole number of records, so a piece left over means the
  // end of the file.
  batch.whole = read.count - read.count % common::kIndexRecordSize;
  batch.at_end = read.count < wanted;
  if (batch.at_end) batch.trailing = read.count - batch.whole;
  return batch;
}

}  // namespace

BatchRead ReadBatch(common::File& index, std::span<unsigned char> buffer) {
  return Found(index.Read(buffer.data(), kBatchBytes), kBatchBytes);
}

BatchRead ReadBatchesAt(common::File& index, std::uint64_t position,
                        std::span<unsigned char> buffer) {
  return Found(index.ReadAt(position, buffer.data(), buffer.size()), buffer.size());
}

}  // namespace idxconv
