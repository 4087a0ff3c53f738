#include "idxconv/index_conversion.h"

#include <memory>

#include "common/coding.h"

namespace idxconv {

namespace {

using common::DecodeFixed16;
using common::EncodeFixed16;

// Records move through one buffer of this many; the listing lines of a batch
// are written out before the batch is written back.
constexpr std::size_t kBatchRecords = 4096;
constexpr std::size_t kBatchBytes = kBatchRecords * kIndexRecordSize;
// The longest listing line: "15-31-143 31:63\r\n".
constexpr std::size_t kMaxListingLine = 17;

void AppendDecimal(std::string& out, unsigned value, std::size_t min_digits) {
  char digits[12];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < min_digits) digits[n++] = '0';
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

bool convert_record(unsigned char* record) {
  unsigned char* words = record + kDateOffset;
  if (DecodeFixed16(record + kMarkOffset) == 0) return false;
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

void print_date(std::string& out, std::uint16_t date) {
  AppendDecimal(out, (date >> 5) & 0x0Fu, 2);
  out.push_back('-');
  AppendDecimal(out, date & 0x1Fu, 2);
  out.push_back('-');
  AppendDecimal(out, ((date >> 9) & 0x3Fu) + 80u, 2);
}

void print_time(std::string& out, std::uint16_t time) {
  AppendDecimal(out, (time >> 11) & 0x1Fu, 1);
  out.push_back(':');
  AppendDecimal(out, (time >> 5) & 0x3Fu, 2);
}

void list_record(std::string& out, const unsigned char* record) {
  print_date(out, DecodeFixed16(record + kDateOffset));
  out.push_back(' ');
  print_time(out, DecodeFixed16(record + kTimeOffset));
  out.append("\r\n");
}

int Run(common::FileSystem& fs, common::Console& console) {
  common::Print(console, "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n");
  common::FileHandle index = fs.OpenReadWrite("zibba.idx");
  if (!index) return 0;

  const std::unique_ptr<unsigned char[]> batch = std::make_unique<unsigned char[]>(kBatchBytes);
  std::string listing;
  listing.reserve(kBatchRecords * kMaxListingLine);
  std::uint64_t position = 0;
  std::size_t trailing = 0;
  for (;;) {
    if (!index->Seek(position)) {
      common::Print(console, "Write error!\r\n");
      index->Close();
      return 1;
    }
    const common::IoResult read = index->Read(batch.get(), kBatchBytes);
    if (!read.ok) {
      common::Print(console, "Read error!\r\n");
      index->Close();
      return 1;
    }
    // The batch is a whole number of records, so a piece left over means the
    // end of the file.
    const std::size_t whole = read.count - read.count % kIndexRecordSize;
    trailing = read.count - whole;
    if (whole == 0) break;

    listing.clear();
    for (std::size_t offset = 0; offset < whole; offset += kIndexRecordSize) {
      convert_record(batch.get() + offset);
      list_record(listing, batch.get() + offset);
    }
    console.Write(listing);

    if (!index->Seek(position)) {
      common::Print(console, "Write error!\r\n");
      index->Close();
      return 1;
    }
    const common::IoResult written = index->Write(batch.get(), whole);
    if (!written.ok || written.count != whole) {
      common::Print(console, "Write error!\r\n");
      index->Close();
      return 1;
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
