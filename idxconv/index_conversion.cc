#include "idxconv/index_conversion.h"

#include "common/board_lock.h"
#include "common/coding.h"

namespace idxconv {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

// Records move through one buffer of this many; the listing lines of a batch
// are written out before the batch is written back.
constexpr std::size_t kBatchRecords = 4096;
constexpr std::size_t kBatchBytes = kBatchRecords * kIndexRecordSize;
constexpr std::size_t kPageSize = 4096;
static_assert(kBatchBytes % kPageSize == 0);

// Writes a value below 1000 in decimal, with at least `min_digits` digits
// (1 or 2); every printed field of a date or time is below 1000.
char* PutDecimal(char* out, unsigned value, unsigned min_digits) {
  if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
  if (value >= 10 || min_digits >= 2) *out++ = static_cast<char>('0' + value / 10 % 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

bool has_2a_layout(const unsigned char* record) {
  return DecodeFixed16(record + kMarkOffset) != 0;
}

bool convert_record(unsigned char* record) {
  unsigned char* words = record + kDateOffset;
  if (!has_2a_layout(record)) return false;
  // Each step reads only bytes that the steps before it left alone.
  const unsigned old_year = words[0];
  const unsigned old_month = words[1];
  const unsigned old_day = words[2];
  const std::uint16_t date =
      static_cast<std::uint16_t>(((old_year - 80u) << 9) | (old_month << 5) | old_day);
  EncodeFixed16(record + kDateOffset, date);
  const unsigned old_hour = words[3];
  const unsigned old_minute = words[4];
  const std::uint16_t time = static_cast<std::uint16_t>((old_hour << 11) | (old_minute << 5));
  EncodeFixed16(record + kTimeOffset, time);
  EncodeFixed16(record + kMarkOffset, 0);
  return true;
}

char* print_date(char* out, std::uint16_t date) {
  out = PutDecimal(out, (date >> 5) & 0x0Fu, 2);
  *out++ = '-';
  out = PutDecimal(out, date & 0x1Fu, 2);
  *out++ = '-';
  return PutDecimal(out, ((date >> 9) & 0x3Fu) + 80u, 2);
}

char* print_time(char* out, std::uint16_t time) {
  out = PutDecimal(out, (time >> 11) & 0x1Fu, 1);
  *out++ = ':';
  return PutDecimal(out, (time >> 5) & 0x3Fu, 2);
}

char* list_record(char* out, const unsigned char* record) {
  out = print_date(out, DecodeFixed16(record + kDateOffset));
  *out++ = ' ';
  out = print_time(out, DecodeFixed16(record + kTimeOffset));
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

int Run(common::FileSystem& fs, common::Console& console) {
  common::NullConsole status;
  common::NoInterrupts interrupts;
  return Run({fs, console, status, interrupts});
}

int Run(const common::RunContext& context) {
  common::FileSystem& fs = context.fs;
  common::Console& console = context.out;
  // A run that started at the same time converts first; this one then finds
  // nothing left to convert.
  if (!common::LockBoard(context, common::LockMode::kExclusive)) return common::kInterrupted;
  common::Print(console, "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n");
  common::FileHandle index = fs.OpenReadWrite("zibba.idx");
  if (!index) return 0;
  const auto fail = [&](const char* message) {
    common::Print(console, message);
    index->Close();
    return 1;
  };

  // One batch of records and its listing, of fixed size whatever the index's.
  // The records are page-aligned, which the kernel copies fastest.
  struct Batch {
    alignas(kPageSize) unsigned char records[kBatchBytes];
    char listing[kBatchRecords * kMaxListingLine];
  };
  static Batch batch;

  std::uint64_t position = 0;
  std::size_t trailing = 0;
  for (;;) {
    // Between batches every record is wholly in one layout or the other, and
    // the next run finishes the work.
    if (context.interrupts.Pending() != 0) {
      index->Close();
      return common::kInterrupted;
    }
    if (!index->Seek(position)) return fail("Write error!\r\n");
    const common::IoResult read = index->Read(batch.records, kBatchBytes);
    if (!read.ok) return fail("Read error!\r\n");
    // The batch is a whole number of records, so a piece left over means the
    // end of the file.
    const std::size_t whole = read.count - read.count % kIndexRecordSize;
    trailing = read.count - whole;
    if (whole == 0) break;

    char* line = batch.listing;
    bool changed = false;
    for (std::size_t offset = 0; offset < whole; offset += kIndexRecordSize) {
      changed |= convert_record(batch.records + offset);
      line = list_record(line, batch.records + offset);
    }
    console.Write(batch.listing, static_cast<std::size_t>(line - batch.listing));

    // A batch that holds no 2a record is left as it is on the disk.
    if (changed) {
      if (!index->Seek(position)) return fail("Write error!\r\n");
      const common::IoResult written = index->Write(batch.records, whole);
      if (!written.ok || written.count != whole) return fail("Write error!\r\n");
    }
    position += whole;
    if (read.count < kBatchBytes) break;
  }
  if (!index->Close()) {
    common::Print(console, "Write error!\r\n");
    return 1;
  }
  if (trailing > 0) {
    common::Print(console, "Ignoring %u bytes after the last whole record\r\n",
                  {static_cast<unsigned>(trailing)});
  }
  return 0;
}

}  // namespace idxconv
