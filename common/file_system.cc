/*
 * Turns names of any case into one exact directory entry, then passes that spelling on to the
 * Directory below. Reads, writes, replacements, removals and renames begin with Find over the
 * listing held in memory, and a name it does not find is answered here, without a call to the
 * directory, unless a file is to be made. After a change the listing and the cached facts are
 * brought up to date, so the next look-up sees it without a second listing.
 */
#include "common/file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/ascii.h"
#include "common/board_names.h"

namespace common {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast keeps a byte such as 0xE4 from reaching ToUpper as a negative value where char is
    // signed.
    if (ToUpper(static_cast<unsigned char>(a[i])) != ToUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

Opened TakenName(const Lookup& found) {
  return Opened::Refused(Presence::kFound, {"create", found.Entry(), EEXIST});
}

Lookup MatchName(const std::vector<std::string>& entries, std::string_view name) {
  Lookup found;
  found.name = std::string(name);
  for (const std::string& entry : entries) {
    if (SameNameIgnoringCase(entry, name)) found.entries.push_back(entry);
  }
  // Sorting makes the first entry independent of the listing's order: of "zibba.IDX" and
  // "ZIBBA.idx" the second comes first, as 'Z' (0x5A) is below 'z' (0x7A).
  std::sort(found.entries.begin(), found.entries.end());
  return found;
}

FileSystem::FileSystem(Directory& directory, std::vector<std::string> listing)
    : directory_(directory), entries_(std::move(listing)) {
  for (const BoardName& row : kBoardNames) {
    if (row.twin != TwinWeight::kTakenForOwn) continue;
    // MatchName rather than Find, since kept_twins_ is still being filled. With "SETUP.NEW" and
    // "setup.new" listed, only "setup.new" is kept as a twin.
    const Lookup found = MatchName(entries_, row.name);
    const std::span<const std::string> twins = found.Twins();
    kept_twins_.insert(kept_twins_.end(), twins.begin(), twins.end());
  }
}

Lookup FileSystem::Find(std::string_view name) const {
  Lookup found = MatchName(entries_, name);
  if (kept_twins_.empty()) return found;
  // The operator's twins come after the run's own, and are never the first.
  const auto kept = [this](const std::string& entry) {
    return std::find(kept_twins_.begin(), kept_twins_.end(), entry) != kept_twins_.end();
  };
  // Stable, so each group stays in byte order. A file the run makes leads even where its spelling
  // sorts after a kept twin.
  std::stable_partition(found.entries.begin(), found.entries.end(),
                        [&kept](const std::string& entry) { return !kept(entry); });
  // A kept twin in front means that no entry of the run's own is left, so the name counts as
  // absent.
  if (!found.entries.empty() && kept(found.entries.front())) found.entries.clear();
  return found;
}

void FileSystem::Forget(const std::string& entry) {
  std::erase(entries_, entry);
  Changed(entry);
}

void FileSystem::Note(std::string entry) {
  // Must come before the move below, which empties `entry`. Dropping the facts here also clears
  // any learned under this name earlier.
  Changed(entry);
  if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) {
    entries_.push_back(std::move(entry));
  }
}

// An entry once in written_ stays there, even after its handle is closed or the file removed, so
// its facts are not cached again.
void FileSystem::Changed(const std::string& entry, bool written) {
  facts_.erase(entry);
  if (written && std::find(written_.begin(), written_.end(), entry) == written_.end()) {
    written_.push_back(entry);
  }
}

Opened FileSystem::OpenFound(std::string_view name, Opened (Directory::*open)(std::string_view)) {
  const Lookup found = Find(name);
  if (!found.Found()) return NotOpened(name);
  Opened opened = (directory_.*open)(found.Entry());
  opened.presence = Presence::kFound;
  // What is written through it changes the entry's size and the disk's space.
  if (open != &Directory::OpenRead && opened.file) Changed(found.Entry(), true);
  return opened;
}

Opened FileSystem::OpenRead(std::string_view name) { return OpenFound(name, &Directory::OpenRead); }

Opened FileSystem::OpenReadWrite(std::string_view name) {
  return OpenFound(name, &Directory::OpenReadWrite);
}

Opened FileSystem::Create(std::string_view name, CreateMode mode) {
  const Lookup found = Find(name);
  if (found.Found()) {
    if (mode == CreateMode::kNew) return TakenName(found);
    Opened opened = directory_.Create(found.Entry(), CreateMode::kReplace);
    opened.presence = Presence::kFound;
    // The old facts go even when the directory refuses; only a handle marks the entry as written.
    Changed(found.Entry(), opened.file != nullptr);
    return opened;
  }
  // A file is made only where no file of the name is: one that is there
  // after all makes the creation fail, never replaced.
  Opened made = directory_.Create(name, CreateMode::kNew);
  made.presence = Presence::kAbsent;
  if (made.file) {
    Note(std::string(name));
    Changed(std::string(name), true);
  }
  return made;
}

IoStatus FileSystem::Remove(std::string_view name) {
  const Lookup found = Find(name);
  if (!found.Found()) return IoStatus::Failed({"remove", std::string(name), ENOENT});
  IoStatus removed = directory_.Remove(found.Entry());
  if (removed.IsOk()) Forget(found.Entry());
  return removed;
}

IoStatus FileSystem::Rename(std::string_view from, std::string_view to) {
  const Lookup source = Find(from);
  if (!source.Found()) return IoStatus::Failed({"rename", std::string(from), ENOENT});
  // This also refuses a change of case alone: renaming "zibba.sys" to "ZIBBA.SYS" finds the source
  // itself as taken.
  const Lookup taken = Find(to);
  if (taken.Found()) return IoStatus::Failed({"rename", taken.Entry(), EEXIST});
  IoStatus renamed = directory_.Rename(source.Entry(), to);
  if (renamed.IsOk()) {
    // Only after the directory has agreed; a failed renaming leaves listing and facts as they
    // were.
    Forget(source.Entry());
    Note(std::string(to));
  }
  return renamed;
}

Lookup FileSystem::Look(std::string_view name) {
  Lookup found = Find(name);
  if (found.Found()) found.facts = FactsOf(found.Entry());
  return found;
}

EntryFacts FileSystem::Inspect(std::string_view name) { return Look(name).facts; }

EntryFacts FileSystem::FactsOf(const std::string& entry) {
  const auto known = facts_.find(entry);
  if (known != facts_.end()) return known->second;
  EntryFacts facts = directory_.Inspect(entry);
  // Changed drops the facts when it marks an entry, and this test keeps them out afterwards, so
  // the cache look-up above cannot return an old size for a written entry.
  if (std::find(written_.begin(), written_.end(), entry) == written_.end()) {
    facts_.emplace(entry, facts);
  }
  return facts;
}

Outcome WithFiles(Directory& directory, const std::function<Outcome(FileSystem& fs)>& run) {
  Listing listing = directory.List();
  if (!listing.status.IsOk()) return Outcome::Unlisted(listing.status);
  // The FileSystem lives only for this call, so `run` must not keep a reference to it.
  FileSystem fs(directory, std::move(listing.entries));
  return run(fs);
}

}  // namespace common
