#include "tests/support/mem_file_system.h"

#include <algorithm>
#include <memory>

namespace testing_support {

namespace {

class MemFile final : public common::File {
 public:
  MemFile(std::string name, std::vector<unsigned char>& data, bool writable,
          std::vector<std::string>& log)
      : name_(std::move(name)), data_(data), writable_(writable), log_(log) {}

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
    if (data_.size() < position_ + size) data_.resize(position_ + size);
    std::copy_n(buffer, size, data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += size;
    return {true, size};
  }

  bool Seek(std::uint64_t position) override {
    if (closed_) return false;
    log_.push_back("seek " + name_ + " " + std::to_string(position));
    position_ = static_cast<std::size_t>(position);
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
  std::size_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

std::string* MemFileSystem::Resolve(std::string_view name) {
  std::vector<std::string> listing;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) listing.push_back(it->first);
  const std::optional<std::string> match = common::MatchName(listing, name);
  if (!match) return nullptr;
  return const_cast<std::string*>(&entries.find(*match)->first);
}

common::FileHandle MemFileSystem::OpenEntry(const std::string& name, bool writable) {
  MemEntry& entry = entries[name];
  return std::make_unique<MemFile>(name, entry.data, writable, log);
}

common::FileHandle MemFileSystem::OpenRead(std::string_view name) {
  const std::string* match = Resolve(name);
  if (match == nullptr || entries[*match].directory) return nullptr;
  log.push_back("open " + *match);
  return OpenEntry(*match, false);
}

common::FileHandle MemFileSystem::OpenReadWrite(std::string_view name) {
  const std::string* match = Resolve(name);
  if (match == nullptr || entries[*match].directory || entries[*match].read_only) return nullptr;
  log.push_back("open " + *match);
  return OpenEntry(*match, true);
}

common::FileHandle MemFileSystem::Create(std::string_view name, common::CreateMode mode) {
  const std::string* match = Resolve(name);
  std::string target(name);
  if (match != nullptr) {
    if (mode == common::CreateMode::kNew) return nullptr;
    if (entries[*match].directory || entries[*match].read_only) return nullptr;
    target = *match;
  }
  log.push_back("create " + target);
  entries[target].data.clear();
  return OpenEntry(target, true);
}

bool MemFileSystem::Exists(std::string_view name) { return Resolve(name) != nullptr; }

}  // namespace testing_support
