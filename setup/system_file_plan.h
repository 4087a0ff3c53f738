// What setup does with the system file, by what the directory holds under
// its name: it makes a new one where there is none, writes the one there in
// place where that is a file this user may write, and otherwise stops at it
// (" * Can't create it!"), leaving it as it is. Setup carries the plan out
// and check reports it; the calls can still fail, and setup then stops as
// it does at a file it may not write.
#pragma once

#include "common/directory.h"

namespace setup {

enum class SystemFileAction {
  kMakeNew,       // none there: a new one, with the carried words of a new file
  kWriteInPlace,  // its record read, and the new one written over its first 920 bytes
  kStopAt,        // no file, or one this user may not write
};

SystemFileAction PlanSystemFile(const common::EntryFacts& facts);

}  // namespace setup
