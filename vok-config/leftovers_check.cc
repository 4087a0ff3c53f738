#include "vok-config/leftovers_check.h"

#include <cstdint>
#include <optional>
#include <string>

#include "common/message_text.h"
#include "idxconv/undo_journal.h"
#include "setup/data_file_plan.h"
#include "setup/new_system_file.h"
#include "setup/recovery.h"
#include "setup/setup_run.h"
#include "setup/step_note.h"
#include "setup/system_record.h"

namespace vok_config {

using setup::SystemRecord;

// What a run that was killed or cut off from power left behind.
void LeftoversCheck::Run(bool system_file_present) {
  const common::Lookup index = fs_.Find(common::kIndexFile);
  // The journal as idxconv's next run judges it, against the index there.
  idxconv::JournalFound judged = idxconv::ExamineJournal(fs_, IndexSize());
  if (judged.file) judged.file->Close();
  const common::Lookup& journal = judged.found;
  const common::EntryKind journal_kind = journal.facts.kind;
  if (journal.Found()) {
    if (judged.what == idxconv::JournalFound::kNotAFile && index.Found()) {
      findings_.Add(journal.Entry(), 0, Severity::kError, FindingCode::kNotAFile,
                    NotAFile(journal_kind) +
                        ": no journal of vok-idxconv's, which converts nothing while it is "
                        "there; move it away");
    } else if (journal_kind == common::EntryKind::kDirectory) {
      findings_.Add(journal.Entry(), 0, Severity::kError, FindingCode::kNotAFile,
                    NotAFile(journal_kind) +
                        ": vok-setup cannot remove it, and makes no message base while it is "
                        "there; move it away");
    } else if (index.Found()) {
      if (judged.what == idxconv::JournalFound::kForeign) {
        findings_.Add(journal.Entry(), 0, Severity::kError, FindingCode::kForeignJournal,
                      idxconv::WhyNotAConversionsJournal(judged.foreign_at) +
                          ": vok-idxconv does not apply it, and stops; move it away after "
                          "checking " +
                          index.Entry());
      } else {
        findings_.Add(journal.Entry(), 0, Severity::kWarning, FindingCode::kInterruptedConversion,
                      "an interrupted conversion; run vok-idxconv to finish it");
      }
    } else {
      findings_.Add(journal.Entry(), 0, Severity::kWarning, FindingCode::kJournalWithoutIndex,
                    "left by an interrupted conversion of a " + std::string(common::kIndexFile) +
                        JournalIndexSize(journal.Entry()) +
                        " that is missing; put that index back and run vok-idxconv, or "
                        "remove " +
                        journal.Entry() +
                        " (vok-setup removes it when it makes a new message base)");
    }
  }
  if (note_.found.Found()) {
    const common::EntryKind kind = note_.found.facts.kind;
    if (kind != common::EntryKind::kFile) {
      CheckNoteInTheWay(kind);
    } else {
      CheckNote();
    }
  }
  CheckNewSystemFile(system_file_present);
  CheckNewStartupFile();
}

// A VOKSET.NEW, in any case: what a stopped check --fix or format left, or
// another's. vok-config makes its new startup file only where none is, and
// changes nothing while one is there.
void LeftoversCheck::CheckNewStartupFile() {
  for (const std::string& entry : fs_.Find(common::kNewStartupFile).entries) {
    const common::EntryKind kind = fs_.FactsOf(entry).kind;
    const std::string why = std::string(": vok-config's check --fix and format make the new ") +
                            common::kStartupFile + " under the name " + common::kNewStartupFile +
                            " and change nothing while it is there";
    findings_.Add(entry, 0, Severity::kWarning, FindingCode::kInTheWay,
                  kind == common::EntryKind::kFile
                      ? "left by a check --fix or format of vok-config's that was stopped, or "
                        "another's" +
                            why + "; see that " + common::kStartupFile + " is whole, then remove it"
                      : NotAFile(kind) + why + "; move it away");
  }
}

// A whole or partial note of a stopped setup run, and its step's files.
void LeftoversCheck::CheckNote() {
  const std::optional<setup::Step> step = note_.step;
  const bool kept = step && noted_.what != setup::NotedFile::kAbsent &&
                    noted_.what != setup::NotedFile::kUnfinished;
  if (kept) {
    // Setup removes only what that run can be shown to have made.
    findings_.Add(note_.found.Entry(), 0, Severity::kWarning, FindingCode::kLeftoverNotSetups,
                  noted_.other.empty()
                      ? "names " + noted_.found.Shown() + " as unfinished, but " +
                            setup::WhyNotTheStepsOwn(noted_.what) +
                            ", so it is not that run's work; vok-setup keeps " +
                            noted_.found.Shown() + " and removes this note"
                      : "names " + noted_.found.Shown() + " and " + noted_.other +
                            " as unfinished, but " +
                            setup::WhyNotTheStepsOwn(noted_.what, noted_.other) +
                            ", so they are not that run's work; vok-setup keeps both and "
                            "removes this note");
  } else {
    findings_.Add(note_.found.Entry(), 0, Severity::kNote, FindingCode::kLeftoverOfStoppedRun,
                  !step ? "left by a vok-setup run that was stopped; vok-setup will remove it"
                        : "a vok-setup run left " + setup::FilesOf(*step) +
                              " unfinished; the next run makes " +
                              (setup::FileCountOf(*step) > 1 ? "them" : "it") + " anew");
  }
  CannotRemove(note_.found.Entry());
  if (step && noted_.what == setup::NotedFile::kUnfinished) CannotRemove(noted_.found.Shown());
  // The noted file goes, and setup then finds its twin in its place.
  if (step && !kept) {
    const common::Lookup twins = fs_.Find(setup::MarkOf(*step).name);
    if (twins.entries.size() > 1) {
      findings_.Add(note_.found.Entry(), 0, Severity::kError, FindingCode::kTwinLeftovers,
                    "vok-setup removes " + twins.entries[0] + ", then takes " + twins.entries[1] +
                        " for it and " +
                        (*step == setup::Step::kMessageBase ? "leaves the message base unfinished"
                                                            : "leaves the caller file as it is") +
                        "; move " + twins.entries[1] + " away first");
    }
  }
}

// A ZIBBASYS.NEW that a stopped setup run left, or another.
void LeftoversCheck::CheckNewSystemFile(bool system_file_present) {
  const setup::NewSystemFileFound sys = setup::ExamineNewSystemFile(fs_);
  switch (sys.what) {
    case setup::LeftSystemFile::kAbsent:
      break;
    case setup::LeftSystemFile::kOwn:
      findings_.Add(sys.found.Entry(), 0, Severity::kNote, FindingCode::kLeftoverOfStoppedRun,
                    std::string("left by a vok-setup run that was stopped before ") +
                        common::kSystemFile + " was whole; vok-setup will remove it");
      CannotRemove(sys.found.Entry());
      break;
    case setup::LeftSystemFile::kNotAFile:
      AddNotSetupsOwn(sys.found.Entry(), NotAFile(sys.found.facts.kind),
                      ", which vok-setup did not make", system_file_present);
      break;
    case setup::LeftSystemFile::kLonger:
    case setup::LeftSystemFile::kUnreadable:
      AddNotSetupsOwn(sys.found.Entry(),
                      "vok-setup did not make it, since " + setup::WhyNotSetupsOwn(sys.what), "",
                      system_file_present);
      break;
  }
}

// A SETUP.NEW that is no file, which setup cannot remove nor write its note
// over: in the way of every step that setup is to make.
void LeftoversCheck::CheckNoteInTheWay(common::EntryKind kind) {
  bool makes = false;
  for (const setup::Step step : setup::kSteps) {
    makes = makes || !setup::PlanStepNow(fs_, step, SystemRecord{}).done;
  }
  if (makes) {
    findings_.Add(note_.found.Entry(), 0, Severity::kError, FindingCode::kNotAFile,
                  NotAFile(kind) +
                      ": vok-setup writes its note of a step under this name before it makes "
                      "the step's files, and makes none while it is there; move it away");
  } else {
    findings_.Add(note_.found.Entry(), 0, Severity::kWarning, FindingCode::kLeftAlone,
                  NotAFile(kind) + ", which vok-setup did not make; it leaves it alone");
  }
}

// A ZIBBASYS.NEW that setup did not make, as `what` says, and keeps: in
// the way of a new ZIBBA.SYS, else only there.
void LeftoversCheck::AddNotSetupsOwn(const std::string& entry, const std::string& what,
                                     const std::string& alone, bool system_file_present) {
  if (!system_file_present) {
    findings_.Add(entry, 0, Severity::kError, FindingCode::kInTheWay,
                  what + ": vok-setup makes a new " + common::kSystemFile +
                      " under this name and cannot while it is there (\"" +
                      std::string(setup::kCantCreateSystemFile) + "\"); move it away");
  } else {
    findings_.Add(entry, 0, Severity::kWarning, FindingCode::kLeftAlone,
                  what + alone + "; it leaves it alone");
  }
}

// What setup must remove where the user may not change the directory.
void LeftoversCheck::CannotRemove(const std::string& name) {
  switch (fs_.Inspect(name).removal) {
    case common::Removal::kAllowed:
      return;
    case common::Removal::kDirectory:
      findings_.Add(name, 0, Severity::kError, FindingCode::kCannotRemove,
                    "vok-setup must remove it, and this user may not change the directory; "
                    "give the user write permission to the directory");
      return;
    case common::Removal::kSticky:
      findings_.Add(name, 0, Severity::kError, FindingCode::kCannotRemove,
                    "vok-setup must remove it, and in this sticky directory only its owner "
                    "may; remove it as its owner, or run vok-setup as that user");
      return;
    case common::Removal::kAttributes:
      findings_.Add(name, 0, Severity::kError, FindingCode::kCannotRemove,
                    "vok-setup must remove it, and it is immutable or append-only; clear that "
                    "first (chattr -i -a)");
      return;
  }
}

// The length of the index there; none when there is none, or it cannot be
// read (idxconv then says so).
std::optional<std::uint64_t> LeftoversCheck::IndexSize() {
  common::Opened index = fs_.OpenRead(common::kIndexFile);
  if (!index.file) return std::nullopt;
  const std::optional<std::uint64_t> size = index.file->Size().Known();
  index.file->Close();
  return size;
}

// " of 6000 bytes": the length of the index the journal belongs to, when it
// holds a whole entry; empty when it does not.
std::string LeftoversCheck::JournalIndexSize(const std::string& journal) {
  common::Opened opened = fs_.OpenRead(journal);
  if (!opened.file) return "";
  const std::optional<std::uint64_t> size = idxconv::JournalIndexSize(*opened.file);
  opened.file->Close();
  return size ? " of " + Bytes(*size) : "";
}

}  // namespace vok_config
