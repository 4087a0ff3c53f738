#include "vok-config/edited_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/ascii.h"
#include "common/board_layout.h"

namespace vok_config {

namespace {

bool IsStartupFile(std::string_view name) {
  return common::ToLower(std::string(name)) == common::ToLower(common::kStartupFile);
}

// The editor's text, read as a file.
class TextFile final : public common::File {
 public:
  explicit TextFile(const std::string& text) : text_(text) {}
  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, text_.size() - std::min(at_, text_.size()));
    if (count > 0) std::memcpy(buffer, text_.data() + at_, count);
    at_ += count;
    return common::IoResult::Done(count);
  }
  // The editor's text is only read.
  common::IoResult Write(const unsigned char*, std::size_t) override {
    return common::IoResult::Stopped({"write", common::kStartupFile, EBADF});
  }
  common::Outcome Seek(std::uint64_t position) override {
    at_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, text_.size()));
    return common::Outcome::Ok();
  }
  std::optional<std::uint64_t> Size() override { return text_.size(); }
  common::Outcome Sync() override { return common::Outcome::Ok(); }
  void StartWriteback() override {}
  common::Outcome Close() override { return common::Outcome::Ok(); }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

common::Opened EditedFileSystem::OpenRead(std::string_view entry) {
  if (!IsStartupFile(entry)) return Base().OpenRead(entry);
  return common::Opened::Of(std::make_unique<TextFile>(startup_), common::Presence::kFound);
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
