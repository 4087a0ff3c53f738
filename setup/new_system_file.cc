#include "setup/new_system_file.h"

#include "common/board_layout.h"

namespace setup {

bool WriteSyncedAndClose(common::File& file, std::span<const unsigned char> bytes) {
  bool done = file.Seek(0).IsOk();
  if (done) {
    const common::IoResult written = file.Write(bytes.data(), bytes.size());
    done = written.IsOk() && written.count == bytes.size() && file.Sync().IsOk();
  }
  return file.Close().IsOk() && done;
}

common::Outcome NewSystemFile::Create() {
  common::Opened opened = fs_.Create(kNewSystemFile, common::CreateMode::kNew);
  if (!opened.file) return common::Outcome::Failed();
  file_ = std::move(opened.file);
  made_ = true;
  return common::Outcome::Ok();
}

common::Outcome NewSystemFile::Commit(std::span<const unsigned char> bytes) {
  const bool written = WriteSyncedAndClose(*file_, bytes);
  file_.reset();
  if (!written) {
    Abandon();
    return common::Outcome::Failed();
  }
  common::IoStatus renamed = fs_.Rename(kNewSystemFile, common::kSystemFile);
  if (!renamed.IsOk()) {
    Abandon();
    return common::Outcome::Of(renamed);
  }
  made_ = false;
  return common::Outcome::Of(fs_.SyncDirectory());
}

void NewSystemFile::Abandon() {
  if (!made_) return;
  Leave();
  fs_.Remove(kNewSystemFile);
}

void NewSystemFile::Leave() {
  made_ = false;
  if (file_) file_->Close();
  file_.reset();
}

}  // namespace setup
