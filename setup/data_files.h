// The board's data files as setup makes them, in one table: each one's name,
// the byte it is filled with, the settings that give its size, and the part
// of the board it belongs to. Setup makes the files of a part together; the
// first file of a part is the one whose presence tells setup that the part
// is there. vok-config checks the present files against the same table.
#pragma once

#include <array>
#include <cstdint>

#include "common/board_layout.h"
#include "setup/system_record.h"

namespace setup {

struct DataFile {
  const char* name;
  unsigned char fill;
  // Its size: `unit` bytes times each setting of `sized_by` (null past the
  // last), in 32-bit arithmetic as the board has it.
  std::uint32_t unit;
  std::array<std::uint16_t SystemRecord::*, 2> sized_by;
  const char* part;   // "message base" or "caller file"
  const char* holds;  // what the board keeps in the part: "messages" or "callers"

  constexpr std::uint32_t Size(const SystemRecord& record) const {
    std::uint32_t size = unit;
    for (const auto member : sized_by) {
      if (member != nullptr) size *= record.*member;
    }
    return size;
  }
};

// 120 bytes a message in the index, message-size bytes a message in the
// message data file, 140 bytes a caller.
inline constexpr auto kDataFiles = std::to_array<DataFile>({
    {common::kIndexFile,
     0,
     common::kIndexRecordSize,
     {&SystemRecord::message_count, nullptr},
     "message base",
     "messages"},
    {common::kMessageDataFile,
     common::kMessageDataFill,
     1,
     {&SystemRecord::message_count, &SystemRecord::message_size},
     "message base",
     "messages"},
    {common::kCallerFile,
     0,
     common::kCallerRecordSize,
     {&SystemRecord::callers, nullptr},
     "caller file",
     "callers"},
});

inline constexpr const DataFile& kIndexData = kDataFiles[0];
inline constexpr const DataFile& kMessageData = kDataFiles[1];
inline constexpr const DataFile& kCallerData = kDataFiles[2];

}  // namespace setup
