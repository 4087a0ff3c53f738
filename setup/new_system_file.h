// A new system file, made whole under a name of its own and only then given
// the name "ZIBBA.SYS", so that no run leaves an empty or short ZIBBA.SYS:
// the file "ZIBBASYS.NEW" is made, the record written to it and synced, the
// file renamed (never over a file of that name) and the directory synced. A
// run that stops before then removes it; one that a kill or a power cut
// stopped leaves it for the next run to remove (recovery.h).
#pragma once

#include <span>
#include <string_view>

#include "common/board_layout.h"
#include "common/file_system.h"
#include "common/outcome.h"

namespace setup {

using common::kNewSystemFile;

// Writes `bytes` at the start of the file `name`, syncs and closes it;
// failed, by the first call that failed, when any of that did (the file is
// closed either way).
common::IoStatus WriteSyncedAndClose(common::File& file, std::span<const unsigned char> bytes,
                                     std::string_view name);

class NewSystemFile {
 public:
  explicit NewSystemFile(common::FileSystem& fs) : fs_(fs) {}
  ~NewSystemFile() { Abandon(); }
  NewSystemFile(const NewSystemFile&) = delete;
  NewSystemFile& operator=(const NewSystemFile&) = delete;

  // Makes the file, only where no file of its name is. Failed when it
  // cannot be made.
  common::IoStatus Create();
  // True between a Create that made the file and its Commit or Abandon.
  bool Made() const { return made_; }
  // Writes the record into the file and gives it its name, as above. Failed
  // when any step failed; a file that did not get its name is removed.
  common::Outcome Commit(std::span<const unsigned char> bytes);
  // Closes and removes the file, when one was made and never committed.
  void Abandon();
  // Closes the file and leaves it there, for the next run to remove.
  void Leave();

 private:
  common::FileSystem& fs_;
  common::FileHandle file_;
  bool made_ = false;
};

}  // namespace setup
