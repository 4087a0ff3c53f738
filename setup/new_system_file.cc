/*
 * Writes a record into a new file, syncs it, and renames it to its final name only after that
 * succeeds. Commit needs a Create that succeeded, since it uses the open handle; made_ tells the
 * clean-up whether a file is still there to remove.
 */
#include "setup/new_system_file.h"

#include "common/board_layout.h"

namespace setup {

common::IoStatus WriteSyncedAndClose(common::File& file, std::span<const unsigned char> bytes,
                                     std::string_view name) {
  common::IoStatus done = file.Seek(0);
  if (done.IsOk()) {
    const common::IoResult written = file.Write(bytes.data(), bytes.size());
    if (!written.IsOk()) {
      done = written.status;
    } else if (written.count != bytes.size()) {
      // A write can report success yet take fewer bytes; without this check a short record would
      // go on to be renamed.
      done = common::IoStatus::Failed({"write", std::string(name), 0});
    } else {
      done = file.Sync();
    }
  }
  common::IoStatus closed = file.Close();
  return done.IsOk() ? closed : done;
}

common::IoStatus NewSystemFile::Create() {
  common::Opened opened = fs_.Create(kNewSystemFile, common::CreateMode::kNew);
  if (!opened.file) return opened.status;
  file_ = std::move(opened.file);
  made_ = true;
  return common::IoStatus::Ok();
}

common::Outcome NewSystemFile::Commit(std::span<const unsigned char> bytes) {
  const common::IoStatus written = WriteSyncedAndClose(*file_, bytes, kNewSystemFile);
  file_.reset();
  if (!written.IsOk()) {
    Abandon();
    return common::Outcome::Of(written);
  }
  common::IoStatus renamed = fs_.Rename(kNewSystemFile, common::kSystemFile);
  if (!renamed.IsOk()) {
    Abandon();
    return common::Outcome::Of(renamed);
  }
  // The temporary name is gone after the rename, so a failed directory sync is reported without
  // removing anything.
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
