// Two of the board's names that are one file: a symbolic or a hard link
// between them. A run that wrote one would write the other too (the system
// record over the startup file, the message data over the system file), so
// setup and idxconv change nothing on such a board, and check calls it an
// error. The names are those of the board's table (board_names.h), each
// matched without regard to case, twins included. A link to a file outside
// the directory (a message base on another disk) is no such pair.
#pragma once

#include <optional>
#include <string>

#include "common/file_system.h"

namespace common {

struct LinkedNames {
  enum How {
    kSymbolicLink,  // `entry` is a symbolic link to `other`, there or not yet
    kHardLink,      // `entry` and `other` are two names of one file
  };
  std::string entry;
  std::string other;
  How how = kSymbolicLink;
};

// The first pair of the board's names that are one file, in the order of
// the board's table and then of bytes; none when each name is a file of its
// own. A name whose identity is unknown is held to be its own.
std::optional<LinkedNames> FindLinkedNames(FileSystem& fs);

// "ZIBBA.SYS is a symbolic link to VOK.SET", "ZIBBA.SYS and VOK.SET are hard
// links to one file".
std::string HowLinked(const LinkedNames& linked);

// The fix: "make ZIBBA.SYS a file of its own (a copy), or move it away".
std::string LinkedNamesFix(const LinkedNames& linked);

// What setup or idxconv (`program`: "vok-setup") says on standard error of a
// board of linked names, before it changes nothing; one line.
std::string LinkedNamesLine(const LinkedNames& linked, const char* program);

}  // namespace common
