// The board's directory as an editor sees it: the startup file holds the
// editor's text, saved or not, and every other file is the disk's. Reading
// only: whatever would write passes to the directory below, which a check
// never asks for.
#pragma once

#include <string>
#include <string_view>

#include "common/directory.h"
#include "common/directory_wrapper.h"

namespace vok_config {

class EditedFileSystem final : public common::DirectoryWrapper {
 public:
  // `startup` is the startup file's bytes as the editor has them.
  EditedFileSystem(common::Directory& base, std::string startup)
      : DirectoryWrapper(base), startup_(std::move(startup)) {}

  common::Listing List() override;
  common::Opened OpenRead(std::string_view entry) override;
  common::EntryFacts Inspect(std::string_view entry) override;

 private:
  std::string startup_;
};

}  // namespace vok_config
