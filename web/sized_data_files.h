// The board as setup would leave it, without its data files: a file system
// over the browser's in which the index, the message data file and the
// caller file that setup makes keep only their size. The page makes no data
// file; it says what setup would make.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/directory.h"
#include "common/directory_wrapper.h"

namespace web {

class SizedDataFiles final : public common::DirectoryWrapper {
 public:
  explicit SizedDataFiles(common::Directory& base) : DirectoryWrapper(base) {}

  common::Opened OpenRead(std::string_view name) override;
  common::Opened OpenReadWrite(std::string_view name) override;
  common::Opened Create(std::string_view name, common::CreateMode mode) override;
  common::Listing List() override;
  common::IoStatus Remove(std::string_view name) override;
  common::IoStatus Rename(std::string_view from, std::string_view to) override;
  // A data file made here is a file that may be written.
  common::EntryFacts Inspect(std::string_view name) override;

  // The data files made, by name, each with its size.
  const std::map<std::string, std::shared_ptr<std::uint64_t>>& Made() const { return made_; }

 private:
  // The made file of that name, or none.
  std::optional<std::string> MadeName(std::string_view name) const;

  std::map<std::string, std::shared_ptr<std::uint64_t>> made_;
};

}  // namespace web
