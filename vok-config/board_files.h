// The board's files as vok-config finds them: by name without regard to
// case, as setup finds them, opened for reading only.
#pragma once

#include <cstddef>
#include <string>

#include "common/board_layout.h"
#include "common/file_system.h"
#include "setup/record_image.h"
#include "setup/system_record.h"

namespace vok_config {

// What the directory holds under one of the board's names, and its file.
struct BoardFile {
  common::Lookup found;          // the entries under the name, and what the first is
  common::FileHandle file = {};  // open for reading, when it could be
  common::IoStatus status = {};  // the open's failure, where an entry is there and no file

  bool IsFile() const { return found.facts.kind == common::EntryKind::kFile; }
};

BoardFile FindBoardFile(common::FileSystem& fs, const char* name);

// The system file as setup reads it: its first 920 bytes, or fewer.
struct SystemFile {
  BoardFile entry;
  bool read = false;             // opened and read without a failure
  common::IoStatus status = {};  // why it was not: the open's failure or the read's
  setup::RecordImage image{};
  std::size_t size = 0;
  // The record that setup takes from the file.
  setup::SystemRecord Record() const { return setup::RecordFromFile(image.data(), size); }
};

// Reads the system file and closes it again.
SystemFile ReadSystemFile(common::FileSystem& fs);

}  // namespace vok_config
