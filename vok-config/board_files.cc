#include "vok-config/board_files.h"

#include <optional>

#include "common/board_layout.h"

namespace vok_config {

BoardFile FindBoardFile(common::FileSystem& fs, const char* name) {
  BoardFile found;
  const std::optional<std::string> entry = fs.EntryName(name);
  found.present = entry.has_value();
  found.name = entry.value_or(name);
  if (found.present) found.file = fs.OpenRead(name);
  return found;
}

SystemFile ReadSystemFile(common::FileSystem& fs) {
  SystemFile sys{FindBoardFile(fs, common::kSystemFile)};
  if (!sys.entry.file) return sys;
  const common::IoResult read = sys.entry.file->Read(sys.image.data(), sys.image.size());
  sys.read = read.ok;
  sys.size = read.count;
  sys.entry.file->Close();
  return sys;
}

}  // namespace vok_config
