// The board's data files as setup makes them: each one's name, the size that
// the system record asks for, and the byte it is filled with. vok-config
// checks the present files against the same table.
#pragma once

#include <array>
#include <cstdint>

#include "common/board_layout.h"
#include "setup/system_record.h"

namespace setup {

// The sizes, in 32-bit arithmetic as the board has them: 120 bytes a message
// in the index, message-size bytes a message in the data file, 140 bytes a
// caller.
std::uint32_t IndexFileSize(const SystemRecord& record);
std::uint32_t DataFileSize(const SystemRecord& record);
std::uint32_t CallerFileSize(const SystemRecord& record);

struct DataFile {
  const char* name;
  std::uint32_t (*size)(const SystemRecord& record);
  unsigned char fill;
};

inline constexpr DataFile kIndexData{common::kIndexFile, IndexFileSize, 0};
inline constexpr DataFile kMessageData{common::kDataFile, DataFileSize, common::kDataFill};
inline constexpr DataFile kCallerData{common::kCallerFile, CallerFileSize, 0};

}  // namespace setup
