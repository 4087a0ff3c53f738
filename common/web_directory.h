// The current directory of the browser platform: the board's files that the
// page hands to the call in hand, each a name as the operator's disk spells
// it and the number of the page's file that holds its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {

struct WebEntry {
  std::string name;
  std::int32_t file;
};

// What the file system of the browser lists, makes, renames and removes.
std::vector<WebEntry>& WebDirectory();

}  // namespace common
