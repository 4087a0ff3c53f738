#include "setup/setup_run.h"

#include <array>

#include "common/board_lock.h"
#include "common/buffered_io.h"
#include "common/message_text.h"
#include "setup/record_image.h"
#include "setup/startup_reader.h"

namespace setup {

namespace {

constexpr std::size_t kBlockSize = 1024;
// Data files larger than this show their progress on a terminal.
constexpr std::uint32_t kProgressFrom = 16u << 20;

}  // namespace

int Run(const common::RunContext& context) {
  // Another run in the directory finishes before this one starts.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kExclusive);
  if (lock.interrupted) return common::kInterrupted;
  return SetupRun(context).Run();
}

int Run(common::FileSystem& fs, common::Console& console) {
  common::NullConsole status;
  common::NoInterrupts interrupts;
  return Run({fs, console, status, interrupts});
}

int SetupRun::Run() {
  console_.Write("Vok configuration, version 2b, 25 Jan 88\r\n");
  CleanUp();
  if (DirectoryUnreadable()) return 1;
  common::FileHandle system_file = OpenSystemFile();
  if (!system_file) return 1;
  StartupReport report(console_, common::kStartupFile);
  StartupStatus startup = StartupStatus::kRead;
  settings_ = CompileStartupFile(fs_, report, settings_.record, common::kStartupFile, &startup,
                                 interrupts_);
  // Nothing is written yet; a new system file is still only under its own
  // name, and goes. A startup file that is there but cannot be read whole
  // would reset every setting it gives: the board stays as it is.
  if (Interrupted() || DirectoryUnreadable() || startup == StartupStatus::kUnreadable) {
    system_file->Close();
    if (new_system_file_) fs_.Remove(kNewSystemFile);
    return Interrupted() ? StopStep() : 1;
  }
  if (!WriteSystemFile(*system_file)) {
    console_.Write(std::string(" * Can't write \"") + common::kSystemFile + "\"!\r\n");
    return 1;
  }
  if (Interrupted()) return StopStep();
  CreateMessageBase();
  if (stopped_) return StopStep();
  if (directory_failed_) return 1;
  // The message base is whole from here on, whatever comes.
  made_.clear();
  if (Interrupted()) return StopStep();
  CreateCallerFile();
  if (stopped_) return StopStep();
  if (directory_failed_) return 1;
  // Every data file was tried; one that is missing or short leaves the board
  // without its message base or caller file.
  return data_failed_ ? 1 : 0;
}

bool SetupRun::DirectoryUnreadable() {
  if (!fs_.ListingFailed()) return false;
  // A name that the listing did not reach may still be there: nothing is
  // made or changed on a guess.
  if (!directory_failed_) console_.Write(" * Can't read the directory!\r\n");
  directory_failed_ = true;
  return true;
}

void SetupRun::CleanUp() {
  const setup::CleanUp done = CleanUpAfterKilledRun(fs_);
  if (!done.found) return;
  std::string line = "finishing what an earlier run left unfinished";
  const char* between = ": ";
  if (!done.removed.empty()) {
    line += ": " + done.removed + " removed";
    between = "; ";
  }
  if (!done.kept.empty()) line += between + done.kept;
  if (!done.stuck.empty()) line += "; " + done.stuck + " could not be removed";
  status_.Write(line + "\n");
}

void SetupRun::BeginStep(Step step) {
  // Without its note (a directory that takes no new file, a full disk) the
  // step is made as it always was; its own files then say what went wrong.
  // A note that an earlier step left for the next run is not written over.
  noted_ = !keep_note_ && WriteNote(fs_, step);
}

void SetupRun::EndStep() {
  if (noted_) RemoveNote(fs_);
  noted_ = false;
}

int SetupRun::StopStep() {
  std::string removed;
  bool all_removed = true;
  for (const std::string& name : made_) {
    if (fs_.Remove(name)) {
      common::AppendWithAnd(removed, name);
    } else {
      all_removed = false;
      console_.Write("Interrupted: " + name + " is incomplete and could not be removed\r\n");
    }
  }
  if (!removed.empty()) console_.Write("Interrupted: " + removed + " removed\r\n");
  made_.clear();
  // A file that is still there is the next run's to remove, by the note.
  if (all_removed) EndStep();
  return common::kInterrupted;
}

common::FileHandle SetupRun::OpenSystemFile() {
  common::FileHandle file = fs_.OpenReadWrite(common::kSystemFile);
  if (!file) {
    if (DirectoryUnreadable()) return nullptr;
    console_.Write(std::string(" * File \"") + common::kSystemFile +
                   "\" doesn't exist, making a new one\r\n");
    // A file that exists but cannot be opened is never emptied or replaced.
    if (!fs_.Exists(common::kSystemFile) && !DirectoryUnreadable()) {
      file = fs_.Create(kNewSystemFile, common::CreateMode::kNew);
    }
    if (!file) {
      if (directory_failed_) return nullptr;
      console_.Write(" * Can't create it!\r\n");
      return nullptr;
    }
    settings_.record = CarriedForNewFile();
    new_system_file_ = true;
    return file;
  }
  RecordImage image{};
  const common::IoResult read = file->Read(image.data(), image.size());
  if (!read.ok) {
    file->Close();
    console_.Write(std::string(" * Can't read \"") + common::kSystemFile + "\"!\r\n");
    return nullptr;
  }
  settings_.record = RecordFromFile(image.data(), read.count);
  return file;
}

bool SetupRun::WriteSystemFile(common::File& file) {
  const RecordImage image = EncodeRecord(settings_.record);
  // An existing file is written in place; a new one is whole and on the disk
  // before it gets its name.
  bool done = file.Seek(0);
  if (done) {
    const common::IoResult written = file.Write(image.data(), image.size());
    done = written.ok && written.count == image.size() && file.Sync();
  }
  done = file.Close() && done;
  if (!new_system_file_) return done;
  if (done && fs_.Rename(kNewSystemFile, common::kSystemFile)) return fs_.SyncDirectory();
  fs_.Remove(kNewSystemFile);
  return false;
}

void SetupRun::CreateMessageBase() {
  if (fs_.Exists(common::kIndexFile)) {
    console_.Write("A message base already exists\r\n");
    return;
  }
  if (DirectoryUnreadable()) return;
  if (!RemoveJournalOfTheOldIndex()) {
    data_failed_ = true;
    return;
  }
  if (DirectoryUnreadable()) return;
  BeginStep(Step::kMessageBase);
  const bool index_made = Preallocate(kIndexData);
  if (stopped_ || directory_failed_) return;
  // Without an index the message base is made anew, and so is a message data
  // file that is there; but one whose index could not be made keeps its
  // messages.
  const std::optional<std::string> data = fs_.EntryName(common::kMessageDataFile);
  if (DirectoryUnreadable()) return;
  if (!index_made && data) {
    console_.Write(*data + " kept as it is\r\n");
  } else {
    const bool data_made = Preallocate(kMessageData, common::CreateMode::kReplace);
    if (stopped_ || directory_failed_) return;
    // An index without its message data would pass for a whole message base:
    // it goes again (it holds nothing yet), and the next run makes the two.
    // Where it cannot go, the note stays for the next run to act on.
    if (!data_made && index_made) {
      if (!fs_.Remove(common::kIndexFile)) {
        keep_note_ = true;
        return;
      }
      console_.Write(std::string(common::kIndexFile) + " removed again\r\n");
    }
  }
  EndStep();
}

bool SetupRun::RemoveJournalOfTheOldIndex() {
  const std::optional<std::string> journal = fs_.EntryName(common::kJournalFile);
  if (!journal) return true;
  // Gone, and its removal on the disk, before the new index is made: the
  // journal of the old one is never taken for the new one's.
  if (fs_.Remove(*journal) && fs_.SyncDirectory()) {
    status_.Write(*journal + " removed: it belonged to the " + common::kIndexFile +
                  " that is gone, not to the new one\n");
    return true;
  }
  if (DirectoryUnreadable()) return true;
  status_.Write(*journal + ", left by the " + common::kIndexFile +
                " that is gone, could not be removed: no message base is made beside it\n");
  return false;
}

void SetupRun::CreateCallerFile() {
  if (fs_.Exists(common::kCallerFile)) {
    console_.Write("A caller file already exists\r\n");
    return;
  }
  if (DirectoryUnreadable()) return;
  BeginStep(Step::kCallerFile);
  Preallocate(kCallerData);
  if (stopped_ || directory_failed_) return;
  EndStep();
}

bool SetupRun::Preallocate(const DataFile& data, common::CreateMode mode) {
  return Preallocate(FileToMake{data.name, data.Size(settings_.record), data.fill}, mode);
}

bool SetupRun::Preallocate(const FileToMake& to_make, common::CreateMode mode) {
  const char* name = to_make.name;
  const std::uint32_t size = to_make.size;
  const unsigned char fill = to_make.fill;
  std::array<unsigned char, kBlockSize> block;
  block.fill(fill);
  console_.Write(std::string("Creating file ") + name + "\r\n");
  common::FileHandle file = fs_.Create(name, mode);
  if (!file) {
    if (!DirectoryUnreadable()) console_.Write("Creation error!\r\n");
    data_failed_ = true;
    return false;
  }
  made_.push_back(name);
  // Whole blocks go through the writer, which hands the system larger writes.
  common::BufferedWriter writer(*file);
  const bool show = size > kProgressFrom;
  bool full = false;
  for (std::uint32_t remaining = size; remaining > 0 && !full;) {
    if (Interrupted()) {
      // What the writer holds is never written: the file is removed.
      file->Close();
      progress_.Erase();
      stopped_ = true;
      return true;
    }
    const std::size_t n = remaining < kBlockSize ? remaining : kBlockSize;
    full = !writer.Write(block.data(), n);
    remaining -= static_cast<std::uint32_t>(n);
    if (show) progress_.Show(name, size - remaining, size);
  }
  // A write that the disk could not store after all (delayed allocation)
  // shows when the file is synced.
  if (!full) full = !writer.Flush() || !file->Sync();
  if (!file->Close()) full = true;
  progress_.Erase();
  if (full) {
    console_.Write("Disk full!\r\n");
    data_failed_ = true;
  }
  return true;
}

std::string AboutText() {
  const std::string set = common::kStartupFile;
  const std::string sys = common::kSystemFile;
  const std::string index = common::kIndexFile;
  const std::string data = common::kMessageDataFile;
  const std::string callers = common::kCallerFile;
  return "Compiles the startup file " + set + " of the Vok board in the current directory\n" +
         "into its system file " + sys + ", and makes the board's data files that are\n" +
         "missing: the message base " + index + " and " + data + " (made anew together, a\n" +
         "present " + data + " emptied, when there is no index) and the caller file\n" + callers +
         ". Run vok-config check first to see what it will do.\n";
}

}  // namespace setup
