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

#include "common/board_layout.h"
#include "common/console.h"
#include "common/file_system.h"
#include "common/program_main.h"
#include "common/run_context.h"
#include "idxconv/batch.h"

namespace idxconv {

// True when the record is still in the 2a layout: its `mark` is nonzero.
bool Has2aLayout(const unsigned char* record);

// Converts one record in place when its `mark` is nonzero; true when it did.
bool ConvertRecord(unsigned char* record);

// The longest listing line: "15-31-143 31:63\r\n".
inline constexpr std::size_t kMaxListingLine = 17;

// Each writes its text at `out` and returns the end of what it wrote.
// "%02u-%02d-%02u": month, day and year of a packed date.
char* PrintDate(char* out, std::uint16_t date);
// "%d:%02d": hour and minute of a packed time.
char* PrintTime(char* out, std::uint16_t time);
// The listing line of a record: date, a space, time, CR LF; at most
// kMaxListingLine characters.
char* ListRecord(char* out, const unsigned char* record);

// What --help says of idxconv, and the name the operator types.
std::string AboutText();
inline constexpr common::ProgramText kProgramText{"vok-idxconv", "usage: vok-idxconv [-C DIR]\n",
                                                  AboutText};

// How many batches one journal group holds at most: 512 batches are 240 MiB
// of index and a journal of 12 MiB.
inline constexpr std::size_t kGroupBatches = 512;

// Runs the converter in the context's directory; returns the exit code (0,
// also when there is no index; 1 when the index is there but cannot be opened
// for reading and writing, or a read or write failed), or
// common::kInterrupted when an interrupt stopped it between two batches.
// Tests make the groups smaller.
int Run(const common::RunContext& context, std::size_t group_batches = kGroupBatches);
// A run that nothing interrupts.
int Run(common::FileSystem& fs, common::Console& console);

}  // namespace idxconv
