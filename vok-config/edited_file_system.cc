#include "vok-config/edited_file_system.h"

#include <algorithm>
#include <memory>

#include "common/ascii.h"
#include "common/board_layout.h"
#include "common/held_file.h"

namespace vok_config {

namespace {

bool IsStartupFile(std::string_view name) {
  return common::ToLower(std::string(name)) == common::ToLower(common::kStartupFile);
}

}  // namespace

common::Opened EditedFileSystem::OpenRead(std::string_view entry) {
  if (!IsStartupFile(entry)) return Base().OpenRead(entry);
  // The editor's text, read as a file.
  return common::Opened::Of(
      std::make_unique<common::HeldFile>(reinterpret_cast<const unsigned char*>(startup_.data()),
                                         startup_.size(), common::kStartupFile),
      common::Presence::kFound);
}

common::Listing EditedFileSystem::List() {
  common::Listing listing = Base().List();
  // Where the disk has none yet, the editor's text is the startup file.
  if (listing.status.IsOk() &&
      std::none_of(listing.entries.begin(), listing.entries.end(),
                   [](const std::string& entry) { return IsStartupFile(entry); })) {
    listing.entries.emplace_back(common::kStartupFile);
  }
  return listing;
}

common::EntryFacts EditedFileSystem::Inspect(std::string_view name) {
  if (!IsStartupFile(name)) return Base().Inspect(name);
  common::EntryFacts facts;
  facts.kind = common::EntryKind::kFile;
  facts.writable = true;
  return facts;
}

}  // namespace vok_config
