// What the file system of the current directory does alike on every
// platform: names are found over the platform's listing of the directory.
#include "common/os_file_system.h"

#include <cerrno>
#include <utility>

namespace common {

Lookup OsFileSystem::Find(std::string_view name) {
  Listing listing = List(name);
  if (!listing.status.IsOk()) return {Presence::kUnknown, std::move(listing.status), {}};
  return MatchName(listing.entries, name);
}

Outcome OsFileSystem::Remove(std::string_view name) {
  const Lookup found = Find(name);
  if (found.Unknown()) return found.status;
  if (!found.Found()) return Outcome::Failed(IoFault{"remove", std::string(name), ENOENT});
  return RemoveEntry(found.Entry());
}

Outcome OsFileSystem::Rename(std::string_view from, std::string_view to) {
  const Lookup source = Find(from);
  if (source.Unknown()) return source.status;
  if (!source.Found()) return Outcome::Failed(IoFault{"rename", std::string(from), ENOENT});
  const Lookup taken = Find(to);
  if (taken.Unknown()) return taken.status;
  if (taken.Found()) return Outcome::Failed(IoFault{"rename", taken.Entry(), EEXIST});
  return RenameEntry(source.Entry(), std::string(to));
}

}  // namespace common
