/*
 * Recovers from a setup run that was stopped part-way. A note written before a step's files names
 * that step; the next run reads it back, examines the file whose presence would mark the step as
 * done, and removes that file when its length and bytes fit unfinished work. CleanUpAfterKilledRun
 * drives this, dealing with a leftover new system file first and the note last. The note has to
 * outlast the file it names, or a stop in between would leave that file looking finished.
 */
#include "setup/unfinished_files.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/board_layout.h"
#include "common/message_text.h"
#include "setup/data_files.h"
#include "setup/record_image.h"

namespace setup {

namespace {

// The step that a whole note names, if it is whole.
bool ReadNote(common::FileSystem& fs, Step* step) {
  common::FileHandle note = fs.OpenRead(kNoteFile);
  if (!note) return false;
  // Longer than either note text, so a note with bytes added after its text still compares unequal
  // instead of being cut to a match.
  std::array<unsigned char, 64> bytes{};
  const common::IoResult read = note->Read(bytes.data(), bytes.size());
  note->Close();
  if (!read.ok) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), read.count);
  if (text == NoteText(Step::kMessageBase)) {
    *step = Step::kMessageBase;
    return true;
  }
  if (text == NoteText(Step::kCallerFile)) {
    *step = Step::kCallerFile;
    return true;
  }
  return false;
}

// The file whose presence says that the step was done.
const DataFile& MadeBy(Step step) { return step == Step::kMessageBase ? kIndexData : kCallerData; }

// The record in ZIBBA.SYS, as setup reads it; none when it cannot be read.
std::optional<SystemRecord> RecordOnDisk(common::FileSystem& fs) {
  common::FileHandle file = fs.OpenRead(common::kSystemFile);
  if (!file) return std::nullopt;
  RecordImage image{};
  const common::IoResult read = file->Read(image.data(), image.size());
  file->Close();
  if (!read.ok) return std::nullopt;
  return RecordFromFile(image.data(), read.count);
}

}  // namespace

NotedFileFound ExamineNotedFile(common::FileSystem& fs, Step step, const SystemRecord* record) {
  const DataFile& data = MadeBy(step);
  // Until a directory entry is found, the result carries the board's own name for the file and
  // kAbsent.
  NotedFileFound found{data.name, NotedFile::kAbsent};
  const std::optional<std::string> entry = fs.EntryName(data.name);
  if (!entry) return found;
  found.name = *entry;
  common::FileHandle file = fs.OpenRead(*entry);
  // A file that cannot be opened counts as kNotAFile; one that opens but gives no size counts as
  // kUnreadable.
  const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
  if (!file || !size) {
    found.what = file ? NotedFile::kUnreadable : NotedFile::kNotAFile;
  } else if (record == nullptr) {
    // Settled before the length check, which needs the record to work out the step's size.
    found.what = NotedFile::kNoRecord;
  } else if (*size > data.Size(*record)) {
    found.what = NotedFile::kLonger;
  } else {
    // At most the size of the largest data file a record can ask for: read
    // whole, and at the first byte that is not the fill it is known.
    found.what = NotedFile::kUnfinished;
    std::array<unsigned char, 1u << 16> bytes;
    // Ends at the first verdict other than kUnfinished. A file of 102400 bytes takes two reads,
    // 65536 and then 36864.
    for (std::uint64_t left = *size; left > 0 && found.what == NotedFile::kUnfinished;) {
      const std::size_t want = left < bytes.size() ? static_cast<std::size_t>(left) : bytes.size();
      const common::IoResult read = file->Read(bytes.data(), want);
      // The size is known beforehand, so a short read counts as a failure and not as the end of
      // the file.
      if (!read.ok || read.count != want) {
        found.what = NotedFile::kUnreadable;
      } else if (std::any_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(want),
                             [&data](unsigned char b) { return b != data.fill; })) {
        found.what = NotedFile::kOtherBytes;
      }
      left -= want;
    }
  }
  if (file) file->Close();
  return found;
}

std::string WhyNotTheStepsOwn(NotedFile what) {
  switch (what) {
    case NotedFile::kNotAFile:
      return "it is no regular file that vok-setup can read";
    case NotedFile::kUnreadable:
      return "it cannot be read";
    case NotedFile::kLonger:
      return "it is longer than that run makes it";
    case NotedFile::kOtherBytes:
      return "it holds bytes other than the fill that run writes";
    case NotedFile::kNoRecord:
      return std::string(common::kSystemFile) +
             " cannot be read to tell the size that run makes it";
    case NotedFile::kAbsent:
    // Neither of these is kept with a reason: CleanUpAfterKilledRun asks only about the other
    // kinds.
    case NotedFile::kUnfinished:
      break;
  }
  return "";
}

bool NewSystemFileIsOurs(common::FileSystem& fs) {
  return fs.Inspect(kNewSystemFile).kind == common::EntryKind::kFile;
}

std::optional<Step> NotedStep(common::FileSystem& fs) {
  Step step;
  // ReadNote sets the step only when it returns true, so the value must not be used otherwise.
  if (!ReadNote(fs, &step)) return std::nullopt;
  return step;
}

// WriteNote writes this text and ReadNote compares against it byte for byte. With a changed
// wording, a note left by an earlier run would no longer count as whole, and the file it names
// would stay unexamined.
std::string NoteText(Step step) {
  return step == Step::kMessageBase
             ? std::string("setup is making ") + common::kIndexFile + " and " +
                   common::kMessageDataFile + "\r\n"
             : std::string("setup is making ") + common::kCallerFile + "\r\n";
}

bool WriteNote(common::FileSystem& fs, Step step) {
  common::FileHandle note = fs.Create(kNoteFile, common::CreateMode::kReplace);
  if (!note) return false;
  const std::string text = NoteText(step);
  const std::size_t size = text.size();
  const common::IoResult written =
      note->Write(reinterpret_cast<const unsigned char*>(text.data()), size);
  const bool synced = written.ok && written.count == size && note->Sync();
  // Close stands first so that the handle is closed even when the write or sync failed. The
  // directory is synced last, so that the note's name is on disk as well as its bytes.
  if (note->Close() && synced && fs.SyncDirectory()) return true;
  fs.Remove(kNoteFile);
  return false;
}

bool RemoveNote(common::FileSystem& fs) {
  // When the first sync fails, the note is left in place and the next run examines the step again.
  return fs.SyncDirectory() && fs.Remove(kNoteFile) && fs.SyncDirectory();
}

CleanUp CleanUpAfterKilledRun(common::FileSystem& fs) {
  CleanUp done;
  const auto remove = [&fs, &done](const std::string& name) {
    if (fs.Remove(name)) {
      common::AppendWithAnd(done.removed, name);
      return true;
    }
    done.stuck = name;
    return false;
  };
  if (const std::optional<std::string> name = fs.EntryName(kNewSystemFile)) {
    done.found = true;
    if (NewSystemFileIsOurs(fs)) {
      remove(*name);
    } else {
      common::AppendSeparated(done.kept, *name + " kept, since it is no regular file", "; ");
    }
  }
  if (const std::optional<std::string> note = fs.EntryName(kNoteFile)) {
    done.found = true;
    Step step;
    bool named_file_stays = false;
    if (ReadNote(fs, &step)) {
      const std::optional<SystemRecord> record = RecordOnDisk(fs);
      const NotedFileFound made = ExamineNotedFile(fs, step, record ? &*record : nullptr);
      if (made.what == NotedFile::kUnfinished) {
        // If the unfinished file cannot be removed, the note stays too, so that the next run does
        // not take the file for a finished one.
        named_file_stays = !remove(made.name);
      } else if (made.what != NotedFile::kAbsent) {
        // Not what that run was making: it stays, and so the note goes.
        common::AppendSeparated(
            done.kept,
            made.name + " kept, since " + WhyNotTheStepsOwn(made.what) + "; " + *note + " removed",
            "; ");
      }
    }
    // The note goes only once the file it names is gone for good, or is
    // known to be no unfinished work of the step.
    if (!named_file_stays) RemoveNote(fs);
  } else if (done.found) {
    // With no note to remove, the syncs in RemoveNote do not run, so the removal of the new system
    // file is synced here.
    fs.SyncDirectory();
  }
  return done;
}

}  // namespace setup
