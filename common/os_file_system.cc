// What the file system of the current directory does alike on every
// platform: names are found over the platform's listing of the directory.
#include "common/os_file_system.h"

namespace common {

Lookup OsFileSystem::Find(std::string_view name) {
  const std::optional<std::vector<std::string>> entries = List(name);
  if (!entries) return {Presence::kUnknown, {}};
  return MatchName(*entries, name);
}

}  // namespace common
