// The message index converter: rewrites the 2a records of "zibba.idx" in
// place in the 2b layout and lists the date and time of every record.
//
// A record is 120 bytes; bytes 108 to 113 hold its date and time. In the 2b
// layout they are the MS-DOS packed `date` and `time` words and a zero
// `mark`; in the 2a layout they are year, month, day, hour and minute bytes,
// and `mark` (minute and byte 113) is nonzero. `mark` alone tells them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/file_system.h"

namespace idxconv {

inline constexpr std::size_t kIndexRecordSize = 120;
inline constexpr std::size_t kDateOffset = 108;
inline constexpr std::size_t kTimeOffset = 110;
inline constexpr std::size_t kMarkOffset = 112;

// Converts one record in place when its `mark` is nonzero; true when it did.
bool convert_record(unsigned char* record);

// Appends "%02u-%02d-%02u" (month, day, year) of a packed date.
void print_date(std::string& out, std::uint16_t date);
// Appends "%d:%02d" (hour, minute) of a packed time.
void print_time(std::string& out, std::uint16_t time);
// Appends the listing line of a record: date, a space, time, CR LF.
void list_record(std::string& out, const unsigned char* record);

// Runs the converter in the file system's directory; returns the exit code.
int Run(common::FileSystem& fs, common::Console& console);

}  // namespace idxconv
