// The board's data files as setup makes them, in one table: each one's name,
// the byte it is filled with, its record size and the settings that give
// its count, the step of setup that makes it, and what the board keeps in
// it. A step makes its files together, in the table's order; the first file
// of a step is the one whose presence tells setup that the step was done.
// Setup's plan of a step (data_file_plan.h), its clean-up after a killed
// run, its note, vok-config and the page go by this table. Its names, their
// order and what each file is come from the board's table of names
// (common/board_names.h), which the table is held to as it is compiled.
//
// A new data file is one row, with the setting that sizes it as a member of
// SystemRecord; a new step is one more Step and its rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/board_layout.h"
#include "common/board_names.h"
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
  // idxconv converts it in place, under its journal: a journal left beside
  // it belongs to it, and goes when its step makes it anew.
  bool converted;

  // What the board uses it as: "message index".
  constexpr const char* Role() const { return common::BoardNameOf(name).role; }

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
     true},
    {common::kMessageDataFile,
     common::kMessageDataFill,
     1,
     {&SystemRecord::message_count, &SystemRecord::message_size},
     Step::kMessageBase,
     true,
     "message base",
     "messages",
     false},
    {common::kCallerFile,
     0,
     common::kCallerRecordSize,
     {&SystemRecord::callers, nullptr},
     Step::kCallerFile,
     false,
     "caller file",
     "callers",
     false},
});

// The run of the board's table of names that makes the step's files.
constexpr common::MadeBy MadeByOf(Step step) {
  return step == Step::kMessageBase ? common::MadeBy::kSetupMessageBase
                                    : common::MadeBy::kSetupCallerFile;
}

// The data files are the board's names that a step makes, in the order of
// that table, each made by its own step.
constexpr bool FollowsBoardNames() {
  std::size_t at = 0;
  for (const common::BoardName& row : common::kBoardNames) {
    const bool made_by_step = row.made_by == common::MadeBy::kSetupMessageBase ||
                              row.made_by == common::MadeBy::kSetupCallerFile;
    if (!made_by_step) continue;
    if (at == kDataFiles.size()) return false;
    const DataFile& data = kDataFiles[at++];
    if (std::string_view(data.name) != row.name || MadeByOf(data.step) != row.made_by) {
      return false;
    }
  }
  return at == kDataFiles.size();
}
static_assert(FollowsBoardNames());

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
