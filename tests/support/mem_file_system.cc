#include "tests/support/mem_file_system.h"

#include <algorithm>
#include <memory>

namespace testing_support {

namespace {

class MemFile final : public common::File {
 public:
  MemFile(std::string name, std::vector<unsigned char>& data, bool writable,
          std::vector<std::string>& log, std::optional<std::uint64_t>& free_space)
      : name_(std::move(name)),
        data_(data),
        writable_(writable),
        log_(log),
        free_space_(free_space) {}

  common::IoResult Read(unsigned char* buffer, std::size_t size) override {
    if (closed_) return {false, 0};
    const std::size_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    const std::size_t n = std::min(size, available);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    log_.push_back("read " + name_ + " " + std::to_string(n));
    return {true, n};
  }

  common::IoResult Write(const unsigned char* buffer, std::size_t size) override {
    if (closed_ || !writable_) return {false, 0};
    log_.push_back("write " + name_ + " " + std::to_string(position_) + " " + std::to_string(size));
    std::size_t fits = size;
    if (free_space_ && position_ + size > data_.size()) {
      const std::uint64_t growth = position_ + size - data_.size();
      if (growth > *free_space_) {
        const std::uint64_t excess = growth - *free_space_;
        fits = excess >= size ? 0 : static_cast<std::size_t>(size - excess);
      }
      *free_space_ -= std::min<std::uint64_t>(growth, *free_space_);
    }
    if (data_.size() < position_ + fits) data_.resize(position_ + fits);
    std::copy_n(buffer, fits, data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += fits;
    return {fits == size, fits};
  }

  bool Seek(std::uint64_t position) override {
    if (closed_) return false;
    log_.push_back("seek " + name_ + " " + std::to_string(position));
    position_ = static_cast<std::size_t>(position);
    return true;
  }

  std::optional<std::uint64_t> Size() override {
    if (closed_) return std::nullopt;
    return data_.size();
  }

  bool Sync() override {
    if (closed_) return false;
    log_.push_back("sync " + name_);
    return true;
  }

  bool Close() override {
    if (closed_) return false;
    closed_ = true;
    log_.push_back("close " + name_);
    return true;
  }

 private:
  std::string name_;
  std::vector<unsigned char>& data_;
  bool writable_;
  std::vector<std::string>& log_;
  std::optional<std::uint64_t>& free_space_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

MemEntry* MemFileSystem::Resolve(std::string_view name, std::string* matched) {
  if (unlistable) listing_failed_ = true;
  if (listing_failed_) return nullptr;
  std::vector<std::string> listing;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) listing.push_back(it->first);
  const std::optional<std::string> match = common::MatchName(listing, name);
  if (!match) return nullptr;
  *matched = *match;
  return &entries.at(*match);
}

common::FileHandle MemFileSystem::OpenEntry(const std::string& name, bool writable) {
  MemEntry& entry = entries[name];
  return std::make_unique<MemFile>(name, entry.data, writable, log, free_space);
}

common::FileHandle MemFileSystem::OpenRead(std::string_view name) {
  std::string match;
  const MemEntry* entry = Resolve(name, &match);
  if (entry == nullptr || entry->directory || entry->special) return nullptr;
  log.push_back("open " + match);
  return OpenEntry(match, false);
}

common::FileHandle MemFileSystem::OpenReadWrite(std::string_view name) {
  std::string match;
  const MemEntry* entry = Resolve(name, &match);
  if (entry == nullptr || entry->directory || entry->special || entry->read_only) return nullptr;
  log.push_back("open " + match);
  return OpenEntry(match, true);
}

common::FileHandle MemFileSystem::Create(std::string_view name, common::CreateMode mode) {
  std::string target(name);
  const MemEntry* entry = Resolve(name, &target);
  if (listing_failed_) return nullptr;
  if (entry != nullptr) {
    if (mode == common::CreateMode::kNew || entry->directory || entry->special ||
        entry->read_only) {
      return nullptr;
    }
  } else if (directory_read_only) {
    return nullptr;
  }
  log.push_back("create " + target);
  GiveBack(entries[target]);
  return OpenEntry(target, true);
}

bool MemFileSystem::Remove(std::string_view name) {
  std::string match;
  const MemEntry* entry = Resolve(name, &match);
  if (entry == nullptr || entry->directory || directory_read_only) return false;
  log.push_back("remove " + match);
  GiveBack(entries[match]);
  entries.erase(match);
  return true;
}

bool MemFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string source, taken;
  MemEntry* entry = Resolve(from, &source);
  if (entry == nullptr || entry->directory || Resolve(to, &taken) != nullptr || listing_failed_ ||
      directory_read_only) {
    return false;
  }
  log.push_back("rename " + source + " " + std::string(to));
  MemEntry moved = std::move(*entry);
  entries.erase(source);
  entries[std::string(to)] = std::move(moved);
  return true;
}

bool MemFileSystem::SyncDirectory() {
  log.push_back("sync .");
  return true;
}

common::LockTry MemFileSystem::TryLockDirectory(common::LockMode mode) {
  ++lock_tries;
  if (!locks_supported) return {common::LockTry::kUnsupported, nullptr};
  if (lock_busy_tries > 0) {
    --lock_busy_tries;
    return {common::LockTry::kBusy, nullptr};
  }
  held_lock = mode;
  return {common::LockTry::kTaken, std::make_unique<common::HeldLock>()};
}

void MemFileSystem::GiveBack(MemEntry& entry) {
  if (free_space) *free_space += entry.data.size();
  entry.data.clear();
}

common::EntryFacts MemFileSystem::Inspect(std::string_view name) {
  std::string match;
  const MemEntry* entry = Resolve(name, &match);
  if (listing_failed_) return {};
  if (entry == nullptr) return {common::EntryKind::kAbsent, false};
  if (entry->directory) return {common::EntryKind::kDirectory, !directory_read_only};
  if (entry->special) return {common::EntryKind::kOther, true};
  return {common::EntryKind::kFile, !entry->read_only};
}

common::DirectoryFacts MemFileSystem::InspectDirectory() {
  return {!directory_read_only, free_space, 1};
}

std::vector<std::string> MemFileSystem::EntryNames(std::string_view name) {
  std::string match;
  if (Resolve(name, &match) == nullptr) return {};
  std::vector<std::string> names;
  for (const auto& [entry, data] : entries) {
    if (common::SameNameIgnoringCase(entry, name)) names.push_back(entry);
  }
  return names;
}

std::optional<std::string> MemFileSystem::EntryName(std::string_view name) {
  std::string match;
  if (Resolve(name, &match) == nullptr) return std::nullopt;
  return match;
}

}  // namespace testing_support
