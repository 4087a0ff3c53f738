#include "setup/unfinished_files.h"

#include <array>
#include <cstring>
#include <string_view>

#include "common/board_layout.h"

namespace setup {

namespace {

constexpr char kMessageBaseNote[] = "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n";
constexpr char kCallerFileNote[] = "setup is making ZIBBA.CLR\r\n";

// The step that a whole note names, if it is whole.
bool ReadNote(common::FileSystem& fs, Step* step) {
  common::FileHandle note = fs.OpenRead(kNoteFile);
  if (!note) return false;
  std::array<unsigned char, 64> bytes{};
  const common::IoResult read = note->Read(bytes.data(), bytes.size());
  note->Close();
  if (!read.ok) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), read.count);
  if (text == kMessageBaseNote) {
    *step = Step::kMessageBase;
    return true;
  }
  if (text == kCallerFileNote) {
    *step = Step::kCallerFile;
    return true;
  }
  return false;
}

void Append(std::string& names, const std::string& name) {
  if (!names.empty()) names += " and ";
  names += name;
}

}  // namespace

std::optional<Step> NotedStep(common::FileSystem& fs) {
  Step step;
  if (!ReadNote(fs, &step)) return std::nullopt;
  return step;
}

const char* NoteText(Step step) {
  return step == Step::kMessageBase ? kMessageBaseNote : kCallerFileNote;
}

bool WriteNote(common::FileSystem& fs, Step step) {
  common::FileHandle note = fs.Create(kNoteFile, common::CreateMode::kReplace);
  if (!note) return false;
  const char* text = NoteText(step);
  const std::size_t size = std::strlen(text);
  const common::IoResult written = note->Write(reinterpret_cast<const unsigned char*>(text), size);
  const bool synced = written.ok && written.count == size && note->Sync();
  if (note->Close() && synced && fs.SyncDirectory()) return true;
  fs.Remove(kNoteFile);
  return false;
}

bool RemoveNote(common::FileSystem& fs) {
  return fs.SyncDirectory() && fs.Remove(kNoteFile) && fs.SyncDirectory();
}

CleanUp CleanUpAfterKilledRun(common::FileSystem& fs) {
  CleanUp done;
  const auto remove = [&fs, &done](const std::string& name) {
    if (fs.Remove(name)) {
      Append(done.removed, name);
    } else {
      done.stuck = name;
    }
  };
  if (const std::optional<std::string> name = fs.EntryName(kNewSystemFile)) {
    done.found = true;
    remove(*name);
  }
  if (fs.EntryName(kNoteFile)) {
    done.found = true;
    Step step;
    if (ReadNote(fs, &step)) {
      const char* made = step == Step::kMessageBase ? common::kIndexFile : common::kCallerFile;
      if (const std::optional<std::string> name = fs.EntryName(made)) remove(*name);
    }
    // The note goes only once the file it names is gone for good.
    if (done.stuck.empty()) RemoveNote(fs);
  } else if (done.found) {
    fs.SyncDirectory();
  }
  return done;
}

}  // namespace setup
