#include "setup/recovery.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "common/board_layout.h"
#include "common/message_text.h"
#include "setup/data_files.h"
#include "setup/new_system_file.h"
#include "setup/record_image.h"

namespace setup {

namespace {

// The record in ZIBBA.SYS, as setup reads it; none when it cannot be read.
struct RecordRead {
  common::Presence presence = common::Presence::kAbsent;
  std::optional<SystemRecord> record;
};

RecordRead RecordOnDisk(common::FileSystem& fs) {
  RecordRead found;
  common::Opened opened = fs.OpenRead(common::kSystemFile);
  found.presence = opened.presence;
  if (!opened.file) return found;
  RecordImage image{};
  const common::IoResult read = opened.file->Read(image.data(), image.size());
  opened.file->Close();
  if (read.ok) found.record = RecordFromFile(image.data(), read.count);
  return found;
}

// Removes `name`; true when it is gone, else it is the one that is stuck.
bool RemoveLeft(common::FileSystem& fs, const std::string& name, Recovery& done) {
  const common::Outcome removed = fs.Remove(name);
  if (removed.IsOk()) {
    common::AppendWithAnd(done.removed, name);
    return true;
  }
  done.stuck = name;
  if (removed.IsUnlisted()) done.outcome = removed;
  return false;
}

void AppendKept(std::string& kept, const std::string& what) {
  common::AppendSeparated(kept, what, "; ");
}

}  // namespace

NotedFileFound ExamineNotedFile(common::FileSystem& fs, Step step, const SystemRecord* record) {
  const DataFile& data = MarkOf(step);
  NotedFileFound found{data.name, NotedFile::kAbsent};
  const common::Lookup entry = fs.Find(data.name);
  if (entry.Unknown()) found.what = NotedFile::kUnlisted;
  if (!entry.Found()) return found;
  found.name = entry.Entry();
  common::Opened opened = fs.OpenRead(found.name);
  if (opened.Unknown()) {
    found.what = NotedFile::kUnlisted;
    return found;
  }
  common::File* file = opened.file.get();
  const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
  if (!file || !size) {
    found.what = file ? NotedFile::kUnreadable : NotedFile::kNotAFile;
  } else if (record == nullptr) {
    found.what = NotedFile::kNoRecord;
  } else if (*size > data.Size(*record)) {
    found.what = NotedFile::kLonger;
  } else {
    // At most the size of the largest data file a record can ask for: read
    // whole, and at the first byte that is not the fill it is known.
    found.what = NotedFile::kUnfinished;
    std::array<unsigned char, 1u << 16> bytes;
    for (std::uint64_t left = *size; left > 0 && found.what == NotedFile::kUnfinished;) {
      const std::size_t want = left < bytes.size() ? static_cast<std::size_t>(left) : bytes.size();
      const common::IoResult read = file->Read(bytes.data(), want);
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
    case NotedFile::kUnfinished:
    case NotedFile::kUnlisted:
      break;
  }
  return "";
}

Recovery RecoverFromKilledRun(common::FileSystem& fs) {
  Recovery done;
  const common::Lookup new_system_file = fs.Find(kNewSystemFile);
  if (new_system_file.Unknown()) done.outcome = common::Outcome::Unlisted();
  if (new_system_file.Found()) {
    done.found = true;
    const common::EntryKind kind = fs.Inspect(kNewSystemFile).kind;
    if (kind == common::EntryKind::kUnknown) {
      done.outcome = common::Outcome::Unlisted();
    } else if (kind == common::EntryKind::kFile) {
      RemoveLeft(fs, new_system_file.Entry(), done);
    } else {
      AppendKept(done.kept, new_system_file.Entry() + " kept, since it is no regular file");
    }
  }
  if (!done.outcome.IsOk()) return done;
  const LeftNote note = ReadNote(fs);
  if (note.presence == common::Presence::kAbsent) {
    if (done.found) fs.SyncDirectory();
    return done;
  }
  if (!note.entry.empty()) done.found = true;
  if (note.presence == common::Presence::kUnknown) {
    done.outcome = common::Outcome::Unlisted();
    return done;
  }
  bool named_file_stays = false;
  if (note.step) {
    const RecordRead system = RecordOnDisk(fs);
    if (system.presence == common::Presence::kUnknown) {
      done.outcome = common::Outcome::Unlisted();
      return done;
    }
    const NotedFileFound made =
        ExamineNotedFile(fs, *note.step, system.record ? &*system.record : nullptr);
    if (made.what == NotedFile::kUnlisted) {
      done.outcome = common::Outcome::Unlisted();
      return done;
    }
    if (made.what == NotedFile::kUnfinished) {
      named_file_stays = !RemoveLeft(fs, made.name, done);
      if (!done.outcome.IsOk()) return done;
    } else if (made.what != NotedFile::kAbsent) {
      // Not what that run was making: it stays, and so the note goes.
      AppendKept(done.kept, made.name + " kept, since " + WhyNotTheStepsOwn(made.what) + "; " +
                                note.entry + " removed");
    }
  }
  // The note goes only once the file it names is gone for good, or is known
  // to be no unfinished work of the step.
  if (!named_file_stays) {
    const common::Outcome removed = RemoveNote(fs);
    if (removed.IsUnlisted()) done.outcome = removed;
  }
  return done;
}

}  // namespace setup
