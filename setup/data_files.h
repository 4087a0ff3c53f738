// The board's data files as setup makes them, in one table: each one's name,
// the byte it is filled with, its record size and the settings that give
// its count, the step of setup that makes it, and what the board keeps in
// it. A step makes its files together, in the table's order; the first file
// of a step is the one whose presence tells setup that the step was done.
// Setup's plan of a step (data_file_plan.h), its clean-up after a killed
// run, its note, vok-config and the page go by this table.
//
// A new data file is one row, with the setting that sizes it as a member of
// SystemRecord; a new step is one more Step and its rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/board_layout.h"
#include "setup/system_record.h"

namespace setup {

// The steps in which setup makes the data files, in order.
enum class Step { kMessageBase, kCallerFile };
inline constexpr Step kSteps[] = {Step::kMessageBase, Step::kCallerFile};

struct DataFile {
  const char* name;
  unsigned char fill;
  // Its size: `unit` bytes (its record) times each setting of `sized_by`
  // (null past the last), in 32-bit arithmetic as the board has it.
  std::uint32_t unit;
  std::array<std::uint16_t SystemRecord::*, 2> sized_by;
  Step step;  // the step that makes it
  // Made anew over a file of its name that is there, all fill: only the
  // message data, when its step makes the message base for want of an index.
  bool made_over;
  const char* part;   // what its step makes: "message base" or "caller file"
  const char* holds;  // what the board loses when it is moved away: "messages" or "callers"
  const char* role;   // what the board uses it as: "message index"
  // idxconv converts it in place, under its journal: a journal left beside
  // it belongs to it, and goes when its step makes it anew.
  bool converted;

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
     Step::kMessageBase,
     false,
     "message base",
     "messages",
     "message index",
     true},
    {common::kMessageDataFile,
     common::kMessageDataFill,
     1,
     {&SystemRecord::message_count, &SystemRecord::message_size},
     Step::kMessageBase,
     true,
     "message base",
     "messages",
     "message data file",
     false},
    {common::kCallerFile,
     0,
     common::kCallerRecordSize,
     {&SystemRecord::callers, nullptr},
     Step::kCallerFile,
     false,
     "caller file",
     "callers",
     "caller file",
     false},
});

// The file whose presence says that the step was done: its first.
constexpr const DataFile& MarkOf(Step step) {
  for (const DataFile& data : kDataFiles) {
    if (data.step == step) return data;
  }
  return kDataFiles[0];
}

// How many files the step makes.
constexpr std::size_t FileCountOf(Step step) {
  std::size_t count = 0;
  for (const DataFile& data : kDataFiles) count += data.step == step ? 1 : 0;
  return count;
}

}  // namespace setup
