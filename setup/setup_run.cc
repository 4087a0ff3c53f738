#include "setup/setup_run.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/buffered_io.h"
#include "common/dry_run_file_system.h"
#include "common/io_cause.h"
#include "common/linked_names.h"
#include "common/message_text.h"
#include "common/outcome_said.h"
#include "common/progress_line.h"
#include "setup/data_file_plan.h"
#include "setup/data_files.h"
#include "setup/new_system_file.h"
#include "setup/record_image.h"
#include "setup/recovery.h"
#include "setup/startup_reader.h"
#include "setup/step_note.h"
#include "setup/system_file_plan.h"
#include "setup/system_record.h"

namespace setup {

namespace {

using common::Outcome;

constexpr std::size_t kBlockSize = 1024;
// Data files larger than this show their progress on a terminal.
constexpr std::uint32_t kProgressFrom = 16u << 20;

class SetupRun {
 public:
  // `compiled`, where given, is the record that the startup file compiles
  // to, taken as it is.
  SetupRun(const common::RunContext& context, common::FileSystem& fs,
           const SystemRecord* compiled = nullptr)
      : compiled_(compiled),
        fs_(fs),
        console_(context.out),
        status_(context.status),
        interrupts_(context.interrupts),
        progress_(context.status),
        new_system_file_(fs),
        note_(fs) {}

  // The steps in turn, each only when the one before it was done; then what
  // a run that stops leaves.
  Outcome Run() {
    // Two board names that are one file: whatever the run wrote under one
    // would land in the other. Nothing is changed, not even a clean-up.
    if (const std::optional<common::LinkedNames> linked = common::FindLinkedNames(fs_)) {
      status_.Write(common::LinkedNamesLine(*linked, kProgramText.name));
      return Outcome::Failed();
    }
    Recover();
    Outcome outcome = OpenSystemFile();
    if (outcome.IsOk()) outcome = Compile();
    if (outcome.IsOk()) outcome = WriteSystemFile();
    if (outcome.IsOk()) outcome = MakeDataFiles();
    if (outcome.IsOk() && stuck_) outcome = Outcome::Failed();
    return End(outcome);
  }

 private:
  // Reports and removes what a killed run left.
  void Recover();
  // Says on standard error why a call of the file system failed, where one
  // did; `detail` is what the call's failure left done.
  void SayCause(const std::optional<common::IoFault>& fault, const std::string& detail = "") {
    if (fault) status_.Write(common::CauseLine(kProgramText.name, *fault, detail));
  }
  // Says on standard error that `twin`, whose name differs from `first`'s
  // only in case, stays as it is.
  void SayTwin(const std::string& twin, const std::string& first) {
    status_.Write(twin + " differs from " + first + " only in case; vok-setup leaves it alone\n");
  }
  // Opens or makes the system file and takes over the carried words.
  Outcome OpenSystemFile();
  // Says on standard error why the system file that is there, as its look-up
  // `sys` found it, could not be opened for reading and writing.
  void SayWhyNotOpened(const common::Lookup& sys);
  // The record from the carried words, the defaults and the startup file.
  Outcome Compile();
  // Writes the record at the start of the system file and closes it.
  Outcome WriteSystemFile();
  // The steps in turn: the message base, then the caller file. A data file
  // that could not be made whole fails its step, and the run goes on with
  // the next one: the board still gets every file it can.
  Outcome MakeDataFiles();
  // Carries out the plan of the step (data_file_plan.h): says that it is
  // done, or makes its files under its note. Stops where an interrupt came.
  Outcome MakeStep(Step step);
  // Removes the undo journal that a conversion of the index that is gone
  // left, and says so on standard error. Failed when it is still there: the
  // message base is then not made.
  Outcome RemoveJournalOfTheOldIndex();
  // The note of the step cannot be written where an entry that is no
  // writable file holds its name: no file is made unprotected by it. Failed
  // then, that said on standard error.
  Outcome NoteCanBeWritten();
  // Creates the data file at the size the record asks for, filled with its
  // byte, and syncs it. kNew: only where no file of the name is. `made` is
  // false when it could not be made. Failed, with "Creation error!" or "Disk
  // full!" to say, when it could not be made or is not whole.
  Outcome Preallocate(const DataFile& data, common::CreateMode mode, bool* made);
  // What is left of a run that stops: a system file not yet written goes,
  // and so do the files that an interrupted step made.
  Outcome End(const Outcome& outcome);
  // Removes the files that the interrupted step made, and says which.
  void StopStep();
  // True when an interrupt has come and the run is to stop.
  bool Interrupted() const { return interrupts_.Pending() != 0; }

  const SystemRecord* compiled_;
  common::FileSystem& fs_;
  common::Console& console_;
  common::Console& status_;
  const common::InterruptFlag& interrupts_;
  common::ProgressLine progress_;
  BoardSettings settings_;
  // The system file as it was opened, until it is written.
  common::FileHandle system_file_;
  // The system file when there was none, until it has its name.
  NewSystemFile new_system_file_;
  StepNote note_;
  // The files that the step in hand has made so far.
  std::vector<std::string> made_;
  // The clean-up could not remove what a killed run left.
  bool stuck_ = false;
};

void SetupRun::Recover() {
  const Recovery done = RecoverFromKilledRun(fs_);
  if (done.found) {
    // Each file that was there, and what became of it.
    std::string what = done.removed.empty() ? "" : done.removed + " removed";
    if (!done.kept.empty()) common::AppendSeparated(what, done.kept, "; ");
    if (!done.stuck.empty())
      common::AppendSeparated(what, done.stuck + " could not be removed", "; ");
    status_.Write("finishing what an earlier run left unfinished: " + what + "\n");
  }
  SayCause(done.stuck_because.Fault());
  for (const auto& [twin, first] : done.twins) SayTwin(twin, first);
  // The run goes on, and ends failed: what it left is in the way of the
  // board's file until someone removes it.
  stuck_ = !done.stuck.empty();
}

Outcome SetupRun::OpenSystemFile() {
  const common::Lookup sys = fs_.Look(common::kSystemFile);
  const SystemFileAction action = PlanSystemFile(sys.facts);
  common::Opened opened = action == SystemFileAction::kWriteInPlace
                              ? fs_.OpenReadWrite(common::kSystemFile)
                              : common::NotOpened(common::kSystemFile);
  if (!opened.file) {
    console_.Write(std::string(" * File \"") + common::kSystemFile +
                   "\" doesn't exist, making a new one\r\n");
    // A file that is there but cannot be opened is never emptied or
    // replaced; standard output says what the board's own program says,
    // standard error what is there.
    const bool there = action != SystemFileAction::kMakeNew;
    if (there) SayWhyNotOpened(sys);
    const std::string cannot = std::string(kCantCreateSystemFile) + "\r\n";
    // Only a file that was to be written in place was tried: the open failed.
    if (action == SystemFileAction::kWriteInPlace) {
      SayCause(opened.status.Fault());
      return Outcome::Failed(cannot, opened.status);
    }
    if (there) return Outcome::Failed(cannot);
    const common::IoStatus made = new_system_file_.Create();
    if (!made.IsOk()) {
      SayCause(made.Fault());
      return Outcome::Failed(cannot, made);
    }
    settings_.record = CarriedForNewFile();
    return Outcome::Ok();
  }
  system_file_ = std::move(opened.file);
  RecordImage image{};
  const common::IoResult read = system_file_->Read(image.data(), image.size());
  if (!read.IsOk()) {
    SayCause(read.status.Fault());
    return Outcome::Failed(std::string(" * Can't read \"") + common::kSystemFile + "\"!\r\n",
                           read.status);
  }
  settings_.record = RecordFromFile(image.data(), read.count);
  return Outcome::Ok();
}

void SetupRun::SayWhyNotOpened(const common::Lookup& sys) {
  const common::EntryFacts& facts = sys.facts;
  std::string why;
  if (facts.kind != common::EntryKind::kFile) {
    why = "is " + common::NotAFile(facts.kind);
  } else if (!facts.writable) {
    why = "is there, and this user may not write it";
  } else {
    why = "is there, and cannot be opened for reading and writing";
  }
  status_.Write(sys.Entry() + " " + why + ": vok-setup leaves it as it is\n");
}

Outcome SetupRun::Compile() {
  if (compiled_ != nullptr) {
    settings_.record = *compiled_;
    return Interrupted() ? Outcome::Interrupted() : Outcome::Ok();
  }
  StartupReport report(console_, common::kStartupFile, &status_);
  StartupStatus startup = StartupStatus::kRead;
  settings_ = CompileStartupFile(fs_, report, settings_.record, common::kStartupFile, &startup,
                                 interrupts_);
  // Nothing is written yet. A startup file that is there but cannot be read
  // whole would reset every setting it gives: the board stays as it is.
  if (Interrupted()) return Outcome::Interrupted();
  if (startup == StartupStatus::kUnreadable) return Outcome::Failed();
  return Outcome::Ok();
}

Outcome SetupRun::WriteSystemFile() {
  const RecordImage image = EncodeRecord(settings_.record);
  // An existing file is written in place; a new one is whole and on the disk
  // before it gets its name.
  Outcome written = Outcome::Ok();
  if (system_file_) {
    written = Outcome::Of(WriteSyncedAndClose(*system_file_, image, common::kSystemFile));
    system_file_.reset();
  } else {
    written = new_system_file_.Commit(image);
  }
  if (written.IsFailed()) {
    SayCause(written.Cause());
    return Outcome::Failed(CantWriteSystemFile() + "\r\n");
  }
  return written;
}

Outcome SetupRun::MakeDataFiles() {
  Outcome outcome = Outcome::Ok();
  for (const Step step : kSteps) {
    Outcome made = MakeStep(step);
    if (made.IsInterrupted()) return made;
    if (!made.IsOk()) outcome = made;
  }
  return outcome;
}

Outcome SetupRun::NoteCanBeWritten() {
  const common::Lookup note = fs_.Look(kNoteFile);
  if (!note.Found()) return Outcome::Ok();
  const common::EntryFacts& facts = note.facts;
  if (facts.kind == common::EntryKind::kFile && facts.writable) return Outcome::Ok();
  status_.Write(note.Entry() + " is " +
                (facts.kind == common::EntryKind::kFile
                     ? std::string("a file this user may not write")
                     : common::NotAFile(facts.kind)) +
                ": vok-setup writes its note of a step there before it makes the step's files, "
                "and makes none without it; move " +
                note.Entry() + " away\n");
  return Outcome::Failed();
}

Outcome SetupRun::MakeStep(Step step) {
  if (Interrupted()) return Outcome::Interrupted();
  const StepPlan plan = PlanStepNow(fs_, step, settings_.record);
  if (plan.done) {
    console_.Write(AlreadyLine(step));
    for (const PlannedFile& file : plan.files) {
      if (file.action == FileAction::kUnusable) status_.Write(UnusableLine(file));
    }
    return plan.LeavesUnusable() ? Outcome::Failed() : Outcome::Ok();
  }
  if (plan.MakesConverted()) {
    if (Outcome journal = RemoveJournalOfTheOldIndex(); !journal.IsOk()) return journal;
  }
  if (Outcome noted = NoteCanBeWritten(); !noted.IsOk()) return noted;
  // A file made anew over one that is there: the note says so, so that the
  // next run knows its bytes were to go.
  note_.Begin(step, plan.MakesOverPresent());
  Outcome outcome = Outcome::Ok();
  bool mark_made = false;
  for (const PlannedFile& file : plan.files) {
    const bool mark = &file == &plan.Mark();
    // A file whose step's first file could not be made keeps what it holds.
    if (!mark && !mark_made && file.action == FileAction::kMakeAnew) {
      console_.Write(KeptLine(file));
      continue;
    }
    bool made = false;
    // The step goes on past a file that could not be made whole: that is
    // said at once.
    Outcome whole = common::SaidNow(console_, Preallocate(*file.data, file.Mode(), &made));
    if (whole.IsInterrupted()) return whole;
    if (outcome.IsOk()) outcome = whole;
    if (mark) {
      mark_made = made;
      continue;
    }
    // The first file without the rest would pass for a whole step: it goes
    // again (it holds nothing yet), and the next run makes them all. Where it
    // cannot go, the note stays for the next run to act on.
    if (!made && mark_made) {
      if (!fs_.Remove(plan.Mark().data->name).IsOk()) {
        note_.Keep();
        made_.clear();
        return outcome;
      }
      console_.Write(RemovedAgainLine(plan.Mark()));
      mark_made = false;
    }
  }
  note_.Commit();
  // The step's files are whole from here on, whatever comes.
  made_.clear();
  return outcome;
}

Outcome SetupRun::RemoveJournalOfTheOldIndex() {
  const common::Lookup journal = fs_.Find(common::kJournalFile);
  if (!journal.Found()) return Outcome::Ok();
  for (const std::string& twin : journal.Twins()) SayTwin(twin, journal.Entry());
  // Gone, and its removal on the disk, before the new index is made: the
  // journal of the old one is never taken for the new one's.
  common::IoStatus removed = fs_.Remove(journal.Entry());
  if (removed.IsOk()) removed = fs_.SyncDirectory();
  if (removed.IsOk()) {
    status_.Write(journal.Entry() + " removed: it belonged to the " + common::kIndexFile +
                  " that is gone, not to the new one\n");
    return Outcome::Ok();
  }
  status_.Write(journal.Entry() + ", left by the " + common::kIndexFile +
                " that is gone, could not be removed: no message base is made beside it\n");
  SayCause(removed.Fault());
  return Outcome::Of(removed);
}

Outcome SetupRun::Preallocate(const DataFile& data, common::CreateMode mode, bool* made) {
  const char* name = data.name;
  const std::uint32_t size = data.Size(settings_.record);
  std::array<unsigned char, kBlockSize> block;
  block.fill(data.fill);
  console_.Write(CreatingLine(data));
  common::Opened opened = fs_.Create(name, mode);
  *made = opened.file != nullptr;
  if (!opened.file) {
    SayCause(opened.status.Fault());
    return Outcome::Failed(std::string(kCreationError) + "\r\n", opened.status);
  }
  common::File& file = *opened.file;
  made_.push_back(name);
  // Whole blocks go through the writer, which hands the system larger writes.
  common::BufferedWriter writer(file);
  const bool show = size > kProgressFrom;
  bool full = false;
  for (std::uint32_t remaining = size; remaining > 0 && !full;) {
    if (Interrupted()) {
      // What the writer holds is never written: the file is removed.
      file.Close();
      progress_.Erase();
      return Outcome::Interrupted();
    }
    const std::size_t n = remaining < kBlockSize ? remaining : kBlockSize;
    full = !writer.Write(block.data(), n);
    remaining -= static_cast<std::uint32_t>(n);
    if (show) progress_.Show(name, size - remaining, size);
  }
  // A write that the disk could not store after all (delayed allocation)
  // shows when the file is synced. One that could not be made whole is
  // synced too, as it stands: what it holds outlasts a crash before its
  // step's note goes, so that the next run finds it as this one left it.
  if (!full) full = !writer.Flush();
  common::IoStatus why = writer.Status();
  if (full && why.IsOk()) why = common::IoStatus::Failed({"write", name, 0});
  const common::IoStatus synced = file.Sync();
  if (!full) why = synced;
  const common::IoStatus closed = file.Close();
  if (why.IsOk()) why = closed;
  progress_.Erase();
  if (why.IsOk()) return Outcome::Ok();
  // How far the writes got, where they stopped.
  SayCause(why.Fault(), full ? common::Grouped(writer.Written()) + " of " + common::Grouped(size) +
                                   " bytes written"
                             : "");
  return Outcome::Failed(std::string(kDiskFull) + "\r\n", why);
}

Outcome SetupRun::End(const Outcome& outcome) {
  if (system_file_) system_file_->Close();
  new_system_file_.Abandon();
  if (outcome.IsInterrupted()) StopStep();
  return outcome;
}

void SetupRun::StopStep() {
  std::string removed;
  bool all_removed = true;
  for (const std::string& name : made_) {
    if (fs_.Remove(name).IsOk()) {
      common::AppendWithAnd(removed, name);
    } else {
      all_removed = false;
      console_.Write("Interrupted: " + name + " is incomplete and could not be removed\r\n");
    }
  }
  if (!removed.empty()) console_.Write("Interrupted: " + removed + " removed\r\n");
  made_.clear();
  // A file that is still there is the next run's to remove, by the note.
  if (all_removed) note_.Commit();
}

// The run over the files of the board's directory, listed once; the outcome
// said.
Outcome RunOverFiles(const common::RunContext& context, const SystemRecord* compiled = nullptr) {
  context.out.Write("Vok configuration, version 2b, 25 Jan 88\r\n");
  const Outcome outcome =
      common::WithFiles(context.directory, [&context, compiled](common::FileSystem& fs) {
        return SetupRun(context, fs, compiled).Run();
      });
  if (outcome.IsUnlisted() && outcome.Cause()) {
    context.status.Write(common::CauseLine(kProgramText.name, *outcome.Cause()));
  }
  return common::SayOutcome(context.out, outcome, " * Can't read the directory!\r\n");
}

}  // namespace

Outcome Run(const common::RunContext& context) {
  // Another run in the directory finishes before this one starts.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kExclusive);
  if (lock.interrupted) return Outcome::Interrupted();
  return RunOverFiles(context);
}

Outcome DryRun(const common::RunContext& context) {
  // A run that changes the board waits for this one, and this one for it.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kShared);
  if (lock.interrupted) return Outcome::Interrupted();
  common::DryRunFileSystem fs(context.directory, context.status);
  // The run's own lines on standard error say what it did; the dry run's
  // say what it would do.
  common::NullConsole quiet;
  return RunOverFiles({fs, context.out, quiet, context.interrupts});
}

Foreseen ForeseeRun(common::Directory& directory, const common::InterruptFlag& interrupts,
                    const SystemRecord* compiled) {
  Foreseen foreseen;
  common::NullConsole quiet;
  common::DryRunFileSystem fs(directory, quiet, &foreseen.record);
  common::KeptConsole out;
  foreseen.outcome = RunOverFiles({fs, out, quiet, interrupts}, compiled);
  foreseen.output = std::move(out.text);
  return foreseen;
}

common::Program SetupProgram() {
  static constexpr common::ProgramFlag kFlags[] = {kDryRunFlag};
  return {kProgramText,
          nullptr,
          nullptr,
          [](const common::RunContext& context, const common::Operands&,
             const common::ProgramOptions& options) {
            return options.Has(kDryRunFlag) ? DryRun(context) : Run(context);
          },
          false,
          kFlags};
}

int Run(common::Directory& fs, common::Console& console) {
  common::NullConsole status;
  common::NoInterrupts interrupts;
  return Run({fs, console, status, interrupts}).ExitCode();
}

std::string CantWriteSystemFile() {
  return std::string(" * Can't write \"") + common::kSystemFile + "\"!";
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
         ". Run vok-config check first to see what it will do, or vok-setup -n\n" +
         "to see what it would print and change.\n";
}

}  // namespace setup
