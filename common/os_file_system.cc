// What the file system of the current directory does alike on every
// platform: names are found over the platform's listing of the directory.
#include "common/os_file_system.h"

namespace common {

Lookup OsFileSystem::Find(std::string_view name) {
  const std::optional<std::vector<std::string>> entries = List(name);
  if (!entries) return {Presence::kUnknown, {}};
  return MatchName(*entries, name);
}

Outcome OsFileSystem::Remove(std::string_view name) {
  const Lookup found = Find(name);
  if (found.Unknown()) return Outcome::Unlisted();
  if (!found.Found() || !RemoveEntry(found.Entry())) return Outcome::Failed();
  return Outcome::Ok();
}

Outcome OsFileSystem::Rename(std::string_view from, std::string_view to) {
  const Lookup source = Find(from);
  if (source.Unknown()) return Outcome::Unlisted();
  if (!source.Found()) return Outcome::Failed();
  const Lookup taken = Find(to);
  if (taken.Unknown()) return Outcome::Unlisted();
  if (taken.Found() || !RenameEntry(source.Entry(), std::string(to))) return Outcome::Failed();
  return Outcome::Ok();
}

}  // namespace common
