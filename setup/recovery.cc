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
std::optional<SystemRecord> RecordOnDisk(common::FileSystem& fs) {
  common::Opened opened = fs.OpenRead(common::kSystemFile);
  if (!opened.file) return std::nullopt;
  RecordImage image{};
  const common::IoResult read = opened.file->Read(image.data(), image.size());
  opened.file->Close();
  if (!read.IsOk()) return std::nullopt;
  return RecordFromFile(image.data(), read.count);
}

// Removes `name`; true when it is gone, else it is the one that is stuck.
bool RemoveLeft(common::FileSystem& fs, const std::string& name, Recovery& done) {
  common::IoStatus removed = fs.Remove(name);
  if (removed.IsOk()) {
    common::AppendWithAnd(done.removed, name);
    return true;
  }
  done.stuck = name;
  done.stuck_because = std::move(removed);
  return false;
}

void AppendKept(std::string& kept, const std::string& what) {
  common::AppendSeparated(kept, what, "; ");
}

// What one file of the step is.
NotedFileFound ExamineFile(common::FileSystem& fs, const DataFile& data,
                           const SystemRecord* record) {
  NotedFileFound found{fs.Find(data.name), NotedFile::kAbsent, {}};
  if (!found.found.Found()) return found;
  common::Opened opened = fs.OpenRead(found.found.Entry());
  common::File* file = opened.file.get();
  const std::optional<std::uint64_t> size = file ? file->Size().Known() : std::nullopt;
  if (!file || !size) {
    found.what = file ? NotedFile::kUnreadable : NotedFile::kNotAFile;
  } else if (record == nullptr) {
    found.what = NotedFile::kNoRecord;
  } else if (*size > data.Size(*record)) {
    found.what = NotedFile::kLonger;
  } else {
    // At most the size of the largest data file a record can ask for: read
    // whole, and at the first byte that is not the fill it is known. A
    // sector that a power cut kept from the disk reads as zeros: they are
    // the run's too.
    found.what = NotedFile::kUnfinished;
    std::array<unsigned char, 1u << 16> bytes;
    for (std::uint64_t left = *size; left > 0 && found.what == NotedFile::kUnfinished;) {
      const std::size_t want = left < bytes.size() ? static_cast<std::size_t>(left) : bytes.size();
      const common::IoResult read = file->Read(bytes.data(), want);
      if (!read.IsOk() || read.count != want) {
        found.what = NotedFile::kUnreadable;
      } else if (std::any_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(want),
                             [&data](unsigned char b) { return b != data.fill && b != 0; })) {
        found.what = NotedFile::kOtherBytes;
      }
      left -= want;
    }
  }
  if (file) file->Close();
  return found;
}

}  // namespace

NotedFileFound ExamineNotedFile(common::FileSystem& fs, const LeftNote& note,
                                const SystemRecord* record) {
  const DataFile& first = MarkOf(*note.step);
  NotedFileFound found = ExamineFile(fs, first, record);
  if (found.what != NotedFile::kUnfinished) return found;
  for (const DataFile& data : kDataFiles) {
    if (data.step != *note.step || &data == &first || (note.over_present && data.made_over)) {
      continue;
    }
    const NotedFileFound other = ExamineFile(fs, data, record);
    if (other.what == NotedFile::kAbsent || other.what == NotedFile::kUnfinished) continue;
    found.what = other.what;
    found.other = other.found.Shown();
    break;
  }
  return found;
}

std::string WhyNotTheStepsOwn(NotedFile what, const std::string& subject) {
  switch (what) {
    case NotedFile::kNotAFile:
      return subject + " is no regular file that vok-setup can read";
    case NotedFile::kUnreadable:
      return subject + " cannot be read";
    case NotedFile::kLonger:
      return subject + " is longer than that run makes it";
    case NotedFile::kOtherBytes:
      return subject + " holds bytes other than the fill that run writes";
    case NotedFile::kNoRecord:
      return std::string(common::kSystemFile) +
             " cannot be read to tell the size that run makes it";
    case NotedFile::kAbsent:
    case NotedFile::kUnfinished:
      break;
  }
  return "";
}

std::string WhyNotSetupsOwn(LeftSystemFile what) {
  switch (what) {
    case LeftSystemFile::kNotAFile:
      return "it is no regular file";
    case LeftSystemFile::kLonger:
      return "it is longer than the " + std::to_string(kRecordSize) +
             " bytes that vok-setup writes into it";
    case LeftSystemFile::kUnreadable:
      return "it cannot be read to tell its length";
    case LeftSystemFile::kAbsent:
    case LeftSystemFile::kOwn:
      break;
  }
  return "";
}

NewSystemFileFound ExamineNewSystemFile(common::FileSystem& fs) {
  NewSystemFileFound found;
  found.found = fs.Look(kNewSystemFile);
  if (!found.found.Found()) return found;
  if (found.found.facts.kind != common::EntryKind::kFile) {
    found.what = LeftSystemFile::kNotAFile;
  } else {
    // A run writes one record into it and nothing more.
    common::Opened opened = fs.OpenRead(found.found.Entry());
    const std::optional<std::uint64_t> size =
        opened.file ? opened.file->Size().Known() : std::optional<std::uint64_t>{};
    if (opened.file) opened.file->Close();
    if (!size) {
      found.what = LeftSystemFile::kUnreadable;
    } else {
      found.what = *size <= kRecordSize ? LeftSystemFile::kOwn : LeftSystemFile::kLonger;
    }
  }
  return found;
}

Recovery RecoverFromKilledRun(common::FileSystem& fs) {
  Recovery done;
  const NewSystemFileFound new_system_file = ExamineNewSystemFile(fs);
  done.found = new_system_file.what != LeftSystemFile::kAbsent;
  switch (new_system_file.what) {
    case LeftSystemFile::kAbsent:
      break;
    case LeftSystemFile::kOwn:
      RemoveLeft(fs, new_system_file.found.Entry(), done);
      break;
    case LeftSystemFile::kNotAFile:
    case LeftSystemFile::kLonger:
    case LeftSystemFile::kUnreadable:
      AppendKept(done.kept, new_system_file.found.Entry() + " kept, since " +
                                WhyNotSetupsOwn(new_system_file.what));
      break;
  }
  for (const std::string& twin : new_system_file.found.Twins()) {
    done.twins.emplace_back(twin, new_system_file.found.Entry());
  }
  const LeftNote note = ReadNote(fs);
  for (const std::string& twin : note.found.Twins()) {
    done.twins.emplace_back(twin, note.found.Entry());
  }
  if (!note.found.Found()) {
    if (done.found) fs.SyncDirectory();
    return done;
  }
  done.found = true;
  bool named_file_stays = false;
  // What is said of the note's going, after its name: none where the file
  // it names going says it.
  std::optional<std::string> note_goes = " removed, since it holds no note that vok-setup can read";
  if (note.step) {
    const std::optional<SystemRecord> system = RecordOnDisk(fs);
    const NotedFileFound made = ExamineNotedFile(fs, note, system ? &*system : nullptr);
    note_goes = " removed";
    if (made.what == NotedFile::kUnfinished) {
      note_goes.reset();
      named_file_stays = !RemoveLeft(fs, made.found.Shown(), done);
    } else if (made.what == NotedFile::kAbsent) {
      note_goes = " removed, since " + made.found.Shown() + ", which it names, is not there";
    } else {
      // Not what that run was making: it stays, and so the note goes.
      AppendKept(done.kept,
                 made.other.empty()
                     ? made.found.Shown() + " kept, since " + WhyNotTheStepsOwn(made.what)
                     : made.found.Shown() + " and " + made.other + " kept, since " +
                           WhyNotTheStepsOwn(made.what, made.other));
    }
  }
  // The note goes only once the file it names is gone for good, or is known
  // to be no unfinished work of the step.
  if (named_file_stays) return done;
  if (!RemoveNote(fs).IsOk()) {
    AppendKept(done.kept, note.found.Entry() + " could not be removed");
  } else if (note_goes) {
    AppendKept(done.kept, note.found.Entry() + *note_goes);
  }
  return done;
}

}  // namespace setup
