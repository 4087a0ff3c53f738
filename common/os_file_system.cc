// What the file system of the current directory does alike on every
// platform: names are found over the platform's listing of the directory.
#include "common/os_file_system.h"

#include <algorithm>

namespace common {

std::optional<std::string> OsFileSystem::Resolve(std::string_view name) {
  const std::vector<std::string> entries = List(name);
  if (listing_failed_) return std::nullopt;
  return MatchName(entries, name);
}

std::vector<std::string> OsFileSystem::EntryNames(std::string_view name) {
  std::vector<std::string> entries = List(name);
  if (listing_failed_) return {};
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::optional<std::string> OsFileSystem::EntryName(std::string_view name) { return Resolve(name); }

}  // namespace common
