/*
 * Lays a table of made data files over a base directory. Creating a name listed in kDataFiles adds
 * a byte count to made_ instead of reaching the base; other names are passed on. The handles given
 * out share that count with the table, so Made() shows the sizes as writing goes on. Lookups ask
 * the table first, so a made file hides one of the same name in the base.
 */
#include "web/sized_data_files.h"

#include <algorithm>
#include <cerrno>

#include "common/file_system.h"
#include "setup/data_files.h"

namespace web {

namespace {

bool IsDataFile(std::string_view name) {
  for (const setup::DataFile& data : setup::kDataFiles) {
    if (common::SameNameIgnoringCase(name, data.name)) return true;
  }
  return false;
}

// A file that keeps no byte, only how far it was written.
class SizeOnlyFile final : public common::File {
 public:
  explicit SizeOnlyFile(std::shared_ptr<std::uint64_t> size) : size_(std::move(size)) {}
  // No call reads a data file made here.
  common::IoResult Read(unsigned char*, std::size_t) override {
    return common::IoResult::Stopped({"read", "", EBADF});
  }
  common::IoResult Write(const unsigned char*, std::size_t size) override {
    // The position moves on, but the size only grows: after 100 bytes, writing 10 at position 0
    // leaves the size at 100 and the position at 10.
    position_ += size;
    *size_ = std::max(*size_, position_);
    return common::IoResult::Done(size);
  }
  common::IoResult ReadAt(std::uint64_t, unsigned char* buffer, std::size_t size) override {
    return Read(buffer, size);
  }
  common::IoResult WriteAt(std::uint64_t position, const unsigned char* buffer,
                           std::size_t size) override {
    // The position stays moved afterwards: 128 bytes written at 512 leave it at 640, where the
    // next plain Write goes on.
    position_ = position;
    return Write(buffer, size);
  }
  common::IoStatus Seek(std::uint64_t position) override {
    position_ = position;
    return common::IoStatus::Ok();
  }
  common::Sized Size() override { return common::Sized::Of(*size_); }
  common::IoStatus Sync() override { return common::IoStatus::Ok(); }
  void StartWriteback() override {}
  common::IoStatus Close() override { return common::IoStatus::Ok(); }

 private:
  // Shared ownership keeps the count valid for an open handle even after Remove has erased the
  // table's entry.
  std::shared_ptr<std::uint64_t> size_;
  std::uint64_t position_ = 0;
};

}  // namespace

// Returns the name as spelled in the table, since the map's own lookups, unlike this search, tell
// upper from lower case; OpenRead and Remove use it as the key.
std::optional<std::string> SizedDataFiles::MadeName(std::string_view name) const {
  for (const auto& [made, size] : made_) {
    if (common::SameNameIgnoringCase(made, name)) return made;
  }
  return std::nullopt;
}

common::Opened SizedDataFiles::OpenRead(std::string_view name) {
  if (const std::optional<std::string> made = MadeName(name)) {
    return common::Opened::Of(std::make_unique<SizeOnlyFile>(made_.at(*made)),
                              common::Presence::kFound);
  }
  return Base().OpenRead(name);
}

common::Opened SizedDataFiles::OpenReadWrite(std::string_view name) {
  // The handle from OpenRead takes writes as well, so it serves both ways of opening.
  if (MadeName(name)) return OpenRead(name);
  return Base().OpenReadWrite(name);
}

common::Opened SizedDataFiles::Create(std::string_view name, common::CreateMode mode) {
  if (!IsDataFile(name)) return Base().Create(name, mode);
  // A file counts as present if it was made here or the base holds anything under the name; kNew
  // is then refused with EEXIST, while other modes start again from size 0.
  const common::Presence presence =
      MadeName(name) || Base().Inspect(name).kind != common::EntryKind::kAbsent
          ? common::Presence::kFound
          : common::Presence::kAbsent;
  if (presence == common::Presence::kFound && mode == common::CreateMode::kNew) {
    return common::Opened::Refused(presence, {"create", std::string(name), EEXIST});
  }
  // This is a fresh count, so a handle opened before this call goes on counting in the old one.
  auto size = std::make_shared<std::uint64_t>(0);
  made_[std::string(name)] = size;
  return common::Opened::Of(std::make_unique<SizeOnlyFile>(size), presence);
}

common::Listing SizedDataFiles::List() {
  common::Listing listing = Base().List();
  if (!listing.status.IsOk()) return listing;
  for (const auto& [made, size] : made_) {
    // A made name that the base already lists in the same spelling is not added twice.
    if (std::find(listing.entries.begin(), listing.entries.end(), made) == listing.entries.end()) {
      listing.entries.push_back(made);
    }
  }
  return listing;
}

common::IoStatus SizedDataFiles::Remove(std::string_view name) {
  if (const std::optional<std::string> made = MadeName(name)) {
    made_.erase(*made);
    return common::IoStatus::Ok();
  }
  return Base().Remove(name);
}

common::IoStatus SizedDataFiles::Rename(std::string_view from, std::string_view to) {
  // A rename touching a made file at either end fails with EINVAL before the base is asked.
  if (MadeName(from) || MadeName(to)) {
    return common::IoStatus::Failed({"rename", std::string(from), EINVAL});
  }
  return Base().Rename(from, to);
}

common::EntryFacts SizedDataFiles::Inspect(std::string_view name) {
  if (MadeName(name)) return {common::EntryKind::kFile, true};
  // Whatever the base holds under the name is answered as a writable file; the base's own kind and
  // flag are not passed on.
  if (Base().Inspect(name).kind == common::EntryKind::kAbsent)
    return {common::EntryKind::kAbsent, false};
  return {common::EntryKind::kFile, true};
}

}  // namespace web
