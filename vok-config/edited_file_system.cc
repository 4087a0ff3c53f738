/*
 * Shows its readers one entry, entry_, with the text in startup_ as its content, while other names
 * go to the underlying file system. The entry can be opened and inspected whether or not it is on
 * disk. NoDirectory answers opens and removals as a directory without entries would, with ENOENT.
 */
#include "vok-config/edited_file_system.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/held_file.h"

namespace vok_config {

common::Opened EditedFileSystem::OpenRead(std::string_view entry) {
  if (entry != entry_) return Base().OpenRead(entry);
  // The editor's text, read as a file.
  return common::Opened::Of(
      std::make_unique<common::HeldFile>(reinterpret_cast<const unsigned char*>(startup_.data()),
                                         startup_.size(), entry_),
      common::Presence::kFound);
}

common::Listing EditedFileSystem::List() {
  common::Listing listing = Base().List();
  // A failed listing passes through unchanged. A good one gains the name only if it lacks it, so a
  // file not yet saved appears once.
  if (listing.status.IsOk() &&
      std::find(listing.entries.begin(), listing.entries.end(), entry_) == listing.entries.end()) {
    listing.entries.push_back(entry_);
  }
  return listing;
}

common::EntryFacts EditedFileSystem::Inspect(std::string_view name) {
  if (name != entry_) return Base().Inspect(name);
  common::EntryFacts facts;
  facts.kind = common::EntryKind::kFile;
  facts.writable = true;
  return facts;
}

common::IoStatus NoDirectory::Remove(std::string_view entry) {
  return common::IoStatus::Failed(common::IoFault{"remove", std::string(entry), ENOENT});
}

common::Opened NoDirectory::Absent(std::string_view entry) {
  return common::Opened::Refused(common::Presence::kAbsent,
                                 common::IoFault{"open", std::string(entry), ENOENT});
}

}  // namespace vok_config
