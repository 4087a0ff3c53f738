#include "vok-config/board_files.h"

#include "common/board_layout.h"

namespace vok_config {

BoardFile FindBoardFile(common::FileSystem& fs, const char* name) {
  BoardFile found{fs.Look(name)};
  if (!found.found.Found()) return found;
  common::Opened opened = fs.OpenRead(name);
  found.file = std::move(opened.file);
  found.status = std::move(opened.status);
  return found;
}

SystemFile ReadSystemFile(common::FileSystem& fs) {
  SystemFile sys{FindBoardFile(fs, common::kSystemFile)};
  if (!sys.entry.file) {
    sys.status = sys.entry.status;
    return sys;
  }
  const common::IoResult read = sys.entry.file->Read(sys.image.data(), sys.image.size());
  sys.read = read.IsOk();
  sys.status = read.status;
  sys.size = read.count;
  sys.entry.file->Close();
  return sys;
}

}  // namespace vok_config
