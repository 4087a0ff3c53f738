#include "vok-config/board_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/board_names.h"
#include "common/console.h"
#include "common/held_file.h"
#include "common/linked_names.h"
#include "setup/new_system_file.h"
#include "setup/recovery.h"
#include "setup/setup_run.h"
#include "setup/step_note.h"
#include "setup/system_file_plan.h"
#include "setup/system_record.h"
#include "vok-config/board_files.h"
#include "vok-config/data_files_check.h"
#include "vok-config/findings.h"
#include "vok-config/leftovers_check.h"
#include "vok-config/record_differences.h"
#include "vok-config/setup_run_check.h"
#include "vok-config/startup_bytes.h"
#include "vok-config/startup_findings.h"

namespace vok_config {

namespace {

using common::Outcome;
using setup::SystemRecord;

using common::kStartupFile;

class BoardCheck {
 public:
  BoardCheck(const common::RunContext& context, common::FileSystem& fs, FindingSink& sink,
             StartupRecheck* recheck = nullptr, KeptFileFacts* kept = nullptr)
      : fs_(fs),
        interrupts_(context.interrupts),
        findings_(sink),
        setup_run_(context.directory, context.interrupts),
        recheck_(recheck),
        kept_(kept) {}

  Outcome Run() {
    // Two board names that are one file: setup and idxconv change nothing,
    // and nothing is said of what they would do.
    const std::optional<common::LinkedNames> linked = common::FindLinkedNames(fs_);
    if (linked) {
      findings_.Add(linked->entry, 0, Severity::kError, FindingCode::kLinkedNames,
                    common::HowLinked(*linked) +
                        ": two of the board's files would be one, and vok-setup and vok-idxconv "
                        "change nothing; " +
                        common::LinkedNamesFix(*linked));
    }
    const SystemFile sys = ReadSystemFile(fs_);
    const bool sys_usable = sys.read;
    const SystemRecord old = sys_usable ? sys.Record() : setup::CarriedForNewFile();

    SystemRecord compiled{};
    bool setup_goes_on = false;
    if (Outcome read = CheckStartupFile(old, &compiled, &setup_goes_on); !read.IsOk()) return read;
    setup_goes_on = setup_goes_on && !linked;
    if (Outcome held = CheckSystemFile(sys, compiled, setup_goes_on); !held.IsOk()) {
      return held;
    }

    // What a note of a stopped setup run names, judged as setup will judge
    // it, by the record in the system file.
    note_ = setup::ReadNote(fs_);
    if (note_.step) noted_ = setup::ExamineNotedFile(fs_, note_, sys_usable ? &old : nullptr);

    Outcome outcome = Outcome::Ok();
    if (setup_goes_on) {
      // What setup does, as its own dry run does it.
      if (Outcome foreseen = setup_run_.Foresee(compiled, fs_.Entries()); !foreseen.IsOk())
        return foreseen;
      // The board uses the record in the system file; without one, setup
      // will write the compiled one.
      const SystemRecord& record = sys_usable ? old : compiled;
      outcome = DataFilesCheck(fs_, interrupts_, findings_, setup_run_.CleanedUp(), kept_)
                    .Run(record, compiled, sys_usable);
    }
    if (!outcome.IsOk()) return outcome;
    if (!linked) LeftoversCheck(fs_, findings_, note_, noted_).Run(sys.entry.found.Found());
    if (setup_goes_on) setup_run_.Judge(findings_);
    CheckTwins();
    return findings_.ErrorCount() > 0 ? Outcome::Failed() : Outcome::Ok();
  }

 private:
  // The startup file, read as setup reads it over the record `old`: its
  // findings, the record it gives, and whether setup goes on past it (one
  // that cannot be read stops setup before it writes or makes anything).
  Outcome CheckStartupFile(const SystemRecord& old, SystemRecord* compiled, bool* setup_goes_on) {
    const std::string startup_name = fs_.Find(kStartupFile).Shown();
    setup::StartupStatus read = setup::StartupStatus::kRead;
    if (recheck_ != nullptr && recheck_->Read(fs_, startup_name, old)) {
      findings_.Counted(recheck_->Counts());
      *compiled = recheck_->Compiled();
      // The bytes as the recheck read them, not read from the file again.
      const std::vector<unsigned char>& bytes = recheck_->Bytes();
      common::HeldFile held(bytes.data(), bytes.size(), kStartupFile);
      CheckStartupBytes(held, findings_, startup_name, interrupts_);
    } else {
      StartupFindings startup(findings_, startup_name);
      *compiled =
          setup::CompileStartupFile(fs_, startup, old, kStartupFile, &read, interrupts_).record;
      if (read == setup::StartupStatus::kInterrupted) return Outcome::Interrupted();
      if (read != setup::StartupStatus::kUnreadable) {
        CheckStartupBytes(fs_, findings_, startup_name, interrupts_);
      }
    }
    *setup_goes_on = read != setup::StartupStatus::kUnreadable;
    return Outcome::Ok();
  }

  // The system file against the record setup will store in it.
  Outcome CheckSystemFile(const SystemFile& sys, const SystemRecord& compiled, bool setup_goes_on) {
    const bool sys_usable = sys.read;
    if (!sys.entry.found.Found()) {
      if (setup_goes_on) {
        findings_.Add(sys.entry.found.Shown(), 0, Severity::kNote, FindingCode::kSystemFileMissing,
                      "missing; vok-setup will make it");
      }
    } else if (!sys_usable) {
      findings_.Add(sys.entry.found.Shown(), 0, Severity::kError,
                    FindingCode::kSystemFileUnreadable,
                    std::string(sys.entry.file ? "cannot be read" : "cannot be opened") +
                        "; vok-setup cannot use it");
    } else if (setup::PlanSystemFile(sys.entry.found.facts) == setup::SystemFileAction::kStopAt) {
      findings_.Add(sys.entry.found.Shown(), 0, Severity::kError, FindingCode::kNotWritable,
                    "this user may not write it: vok-setup stops at it (\"" +
                        std::string(setup::kCantCreateSystemFile) +
                        "\"); give the user write permission to " + sys.entry.found.Shown());
    } else if (setup_goes_on && sys.size < setup::kRecordSize) {
      findings_.Add(sys.entry.found.Shown(), 0, Severity::kWarning, FindingCode::kSystemFileShort,
                    std::to_string(sys.size) + " bytes, not a whole record of 920; run vok-setup");
      // A new system file gets its own carried word at offset 20 (1); the
      // one that setup reads from a file that ends before that word's end
      // is what the file holds.
      const std::uint16_t fresh = setup::CarriedForNewFile().carried20;
      if (const SystemRecord old = sys.Record(); sys.size < 22 && old.carried20 != fresh) {
        findings_.Add(sys.entry.found.Shown(), 0, Severity::kWarning, FindingCode::kCarriedWord,
                      "vok-setup keeps the carried word at offset 20 as " +
                          std::to_string(old.carried20) + " from it, where a new " +
                          common::kSystemFile + " gets " + std::to_string(fresh) +
                          "; to start from a new one, remove " + sys.entry.found.Shown() +
                          " before vok-setup runs");
      }
    } else if (setup_goes_on && setup::EncodeRecord(compiled) != sys.image) {
      // A line a setting: the value stored now, and the one setup will store.
      const std::vector<std::string> lines =
          RecordDifferences(setup::DecodeRecord(sys.image), compiled);
      for (const std::string& line : lines) {
        findings_.Add(sys.entry.found.Shown(), 0, Severity::kWarning,
                      FindingCode::kSystemFileDiffers, line + "; run vok-setup");
      }
      if (lines.empty()) {
        findings_.Add(sys.entry.found.Shown(), 0, Severity::kWarning,
                      FindingCode::kSystemFileDiffers,
                      "holds bytes that no setting names and vok-setup writes anew; run vok-setup");
      }
    }
    return Outcome::Ok();
  }

  // Names that differ only in case: every program works on the first in byte
  // order, and the others lie there unused. A twin of what a stopped run
  // leaves stays after the one that the programs use is gone, and is then
  // taken for one of their own. A twin of a name that stops its run where
  // it is there in any case is a leftover as the name is (leftovers_check.h).
  void CheckTwins() {
    for (const common::BoardName& row : common::kBoardNames) {
      if (row.twin == common::TwinWeight::kStopsItsRun) continue;
      const common::Lookup twins = fs_.Find(row.name);
      for (const std::string& twin : twins.Twins()) {
        if (row.twin == common::TwinWeight::kLeftAlone) {
          findings_.Add(twin, 0, Severity::kWarning, FindingCode::kCaseTwin,
                        "differs from " + twins.Entry() + " only in case; every program uses " +
                            twins.Entry() + " and leaves this one alone");
        } else {
          findings_.Add(twin, 0, Severity::kError, FindingCode::kCaseTwin,
                        "differs from " + twins.Entry() + " only in case; the programs work on " +
                            twins.Entry() +
                            " alone and cannot tell this one from their own; move the one that "
                            "is not theirs away");
        }
      }
    }
  }

  common::FileSystem& fs_;
  const common::InterruptFlag& interrupts_;
  Findings findings_;
  SetupRunCheck setup_run_;
  // The note of a stopped setup run, and what the file it names is.
  setup::LeftNote note_;
  setup::NotedFileFound noted_;
  StartupRecheck* recheck_;
  KeptFileFacts* kept_;
};

}  // namespace

Outcome CheckBoardFindings(const common::RunContext& context, FindingSink& sink) {
  return common::WithFiles(context.directory, [&](common::FileSystem& fs) {
    return BoardCheck(context, fs, sink).Run();
  });
}

Outcome CheckBoard(const common::RunContext& context) {
  ConsoleFindings sink(context.out);
  return CheckBoardFindings(context, sink);
}

namespace {

// The findings as records; `recheck`, where given, reads the startup file.
Outcome KeepFindings(const common::RunContext& context, StartupRecheck* recheck,
                     std::vector<Finding>* found) {
  KeptFindings kept;
  Outcome outcome = common::WithFiles(context.directory, [&](common::FileSystem& fs) {
    return BoardCheck(context, fs, kept, recheck).Run();
  });
  *found = std::move(kept.all);
  return outcome;
}

}  // namespace

Outcome CheckBoardFindings(const common::RunContext& context, std::vector<Finding>* found) {
  return KeepFindings(context, nullptr, found);
}

Outcome CheckBoardFindings(const common::RunContext& context, KeptFileFacts& kept,
                           std::vector<Finding>* found) {
  KeptFindings sink;
  Outcome outcome = common::WithFiles(context.directory, [&](common::FileSystem& fs) {
    return BoardCheck(context, fs, sink, nullptr, &kept).Run();
  });
  *found = std::move(sink.all);
  return outcome;
}

Outcome CheckBoardFindings(const common::RunContext& context, StartupRecheck& recheck,
                           std::vector<Finding>* found) {
  return KeepFindings(context, &recheck, found);
}

}  // namespace vok_config
