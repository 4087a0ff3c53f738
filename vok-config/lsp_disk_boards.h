// The language server's boards as `vok-config lsp` has them: the
// directories on disk, each checked with the editor's text as the startup
// file that it has open.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/io_status.h"
#include "vok-config/language_server.h"

namespace vok_config::lsp {

// The boards on disk: each directory held open from its first document's
// check to its last document's close, its files named through that handle,
// whatever the process's current directory is.
class DiskBoards final : public Boards {
 public:
  DiskBoards();
  ~DiskBoards() override;
  DiskBoards(const DiskBoards&) = delete;
  DiskBoards& operator=(const DiskBoards&) = delete;

  // Check of the board on the disk, with the editor's text as the startup
  // file it has open. Where setup reads another (a twin in another case),
  // only the findings of the file itself: the twin warning, which names the
  // one setup reads.
  BoardFindings Check(const EditedBoard& board) override;

  std::optional<std::string> Read(const EditedBoard& board) override;

  void Close(const std::string& directory) override;

 private:
  struct Held;

  // The directory at `path`, held; null, and why, when it cannot be opened.
  // One that cannot be opened is tried again at the next check.
  Held* Directory(const std::string& path, common::IoStatus* entered);

  std::map<std::string, std::unique_ptr<Held>> held_;
};

}  // namespace vok_config::lsp
