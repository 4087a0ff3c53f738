/*
 * Writes, reads back and removes the note that marks a step as begun but not finished. Begin
 * stores the text that NoteText builds, and ReadNote builds the same texts again to compare, so a
 * change of wording or file names also changes which notes are recognized. Commit removes the note
 * only if this object's Begin got it written and synced.
 */
#include "setup/step_note.h"

#include <array>

#include "common/message_text.h"

namespace setup {

std::string FilesOf(Step step) {
  std::string names;
  for (const DataFile& data : kDataFiles) {
    if (data.step == step) common::AppendWithAnd(names, data.name);
  }
  return names;
}

std::string NoteText(Step step, bool over_present) {
  return "setup is making " + FilesOf(step) + (over_present ? " anew" : "") + "\r\n";
}

LeftNote ReadNote(common::FileSystem& fs) {
  LeftNote left;
  left.found = fs.Look(kNoteFile);
  if (!left.found.Found()) return left;
  common::Opened note = fs.OpenRead(kNoteFile);
  if (!note.file) return left;
  // Every note text must fit in these 64 bytes: a longer one would be read cut short and match no
  // step.
  std::array<unsigned char, 64> bytes{};
  const common::IoResult read = note.file->Read(bytes.data(), bytes.size());
  note.file->Close();
  if (!read.IsOk()) return left;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), read.count);
  for (const Step step : kSteps) {
    for (const bool over_present : {false, true}) {
      // Only the whole text counts, so a note cut off in writing leaves step empty although found
      // is set.
      if (text != NoteText(step, over_present)) continue;
      left.step = step;
      left.over_present = over_present;
    }
  }
  return left;
}

common::IoStatus RemoveNote(common::FileSystem& fs) {
  if (common::IoStatus synced = fs.SyncDirectory(); !synced.IsOk()) return synced;
  common::IoStatus removed = fs.Remove(kNoteFile);
  if (!removed.IsOk()) return removed;
  return fs.SyncDirectory();
}

void StepNote::Begin(Step step, bool over_present) {
  noted_ = false;
  // Returning with noted_ already false also keeps a later Commit from removing the kept note.
  if (kept_) return;
  common::Opened note = fs_.Create(kNoteFile, common::CreateMode::kReplace);
  if (!note.file) return;
  const std::string text = NoteText(step, over_present);
  const std::size_t size = text.size();
  const common::IoResult written =
      note.file->Write(reinterpret_cast<const unsigned char*>(text.data()), size);
  const bool synced = written.IsOk() && written.count == size && note.file->Sync().IsOk();
  // Close stands first in the condition so that the file is closed even when the write or sync
  // failed.
  if (note.file->Close().IsOk() && synced && fs_.SyncDirectory().IsOk()) {
    noted_ = true;
    return;
  }
  fs_.Remove(kNoteFile);
}

void StepNote::Commit() {
  // A note that cannot go stays for the next run, which makes the step anew.
  if (noted_) RemoveNote(fs_);
  noted_ = false;
}

}  // namespace setup
