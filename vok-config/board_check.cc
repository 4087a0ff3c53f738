#include "vok-config/board_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/message_text.h"
#include "idxconv/index_records.h"
#include "idxconv/undo_journal.h"
#include "setup/data_file_plan.h"
#include "setup/data_files.h"
#include "setup/keywords.h"
#include "setup/new_system_file.h"
#include "setup/record_image.h"
#include "setup/recovery.h"
#include "setup/setup_run.h"
#include "setup/step_note.h"
#include "setup/system_record.h"
#include "vok-config/board_files.h"
#include "vok-config/findings.h"
#include "vok-config/leftovers_check.h"
#include "vok-config/record_differences.h"
#include "vok-config/setup_foresight.h"
#include "vok-config/startup_bytes.h"
#include "vok-config/startup_findings.h"

namespace vok_config {

namespace {

using common::Outcome;
using setup::SystemRecord;

using common::kStartupFile;

constexpr std::size_t kIndexRecordSize = common::kIndexRecordSize;
// Counts the whole records of the index that are still in the 2a layout;
// none when it cannot be read, or an interrupt came.
std::optional<std::uint64_t> Count2aRecords(common::File& index,
                                            const common::InterruptFlag& interrupts) {
  std::vector<unsigned char> batch(idxconv::kBatchBytes);
  std::uint64_t count = 0;
  for (;;) {
    if (interrupts.Pending() != 0) return std::nullopt;
    const idxconv::BatchRead read = idxconv::ReadBatch(index, batch);
    if (!read.ok) return std::nullopt;
    for (std::size_t at = 0; at < read.whole; at += kIndexRecordSize) {
      count += idxconv::Has2aLayout(batch.data() + at) ? 1 : 0;
    }
    if (read.at_end) return count;
  }
}

// A board file, and what its entry is.
struct Entry {
  BoardFile file;
  common::EntryFacts facts;
  bool IsFile() const { return facts.kind == common::EntryKind::kFile; }
  // The directory could not be listed: nothing is known of it.
  bool Unlisted() const { return file.unlisted || facts.kind == common::EntryKind::kUnknown; }
};

// The settings that keep what present files hold, where a file's size gives
// them: "set message-total 50 and message-size 2048 in VOK.SET, as ZIBBA.SYS
// has them; or, ". Empty when none can be told, or none needs changing.
struct Keeping {
  std::vector<std::pair<std::uint16_t SystemRecord::*, std::uint16_t>> settings;
  std::string source;

  std::string Advice(const SystemRecord& compiled) const {
    std::string names;
    std::size_t changed = 0;
    for (const auto& [member, value] : settings) {
      const setup::KeywordRow& row = *setup::RowOf(member);
      if (compiled.*member == value) continue;
      ++changed;
      common::AppendWithAnd(names, std::string(row.name) + " " + std::to_string(value));
    }
    if (changed == 0) return "";
    return "set " + names + " in " + kStartupFile + ", as " + source +
           (changed == 1 ? " it" : " them") + "; or, ";
  }
};

// A count of records that a file of `size` holds whole, if it does. An empty
// file gives none: it is what a setup run that the disk stopped at its first
// block leaves, not the size of any board's file, and advice to set a count
// of 0 would make the board so.
std::optional<std::uint16_t> RecordsOf(std::uint64_t size, std::uint64_t record) {
  if (record == 0 || size == 0 || size % record != 0 || size / record > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(size / record);
}

class BoardCheck {
 public:
  BoardCheck(const common::RunContext& context, FindingSink& sink)
      : fs_(context.fs), interrupts_(context.interrupts), findings_(sink), foresight_(fs_) {}

  Outcome Run() {
    const SystemFile sys = ReadSystemFile(fs_);
    if (sys.entry.unlisted) return Outcome::Unlisted();
    const bool sys_usable = sys.read;
    const SystemRecord old = sys_usable ? sys.Record() : setup::CarriedForNewFile();

    SystemRecord compiled{};
    bool setup_goes_on = false;
    if (Outcome read = CheckStartupFile(old, &compiled, &setup_goes_on); !read.IsOk()) return read;
    if (Outcome held = CheckSystemFile(sys, compiled, setup_goes_on); !held.IsOk()) {
      return held;
    }

    // What a note of a stopped setup run names, judged as setup will judge
    // it, by the record in the system file.
    note_ = setup::ReadNote(fs_);
    if (note_.presence == common::Presence::kUnknown) return Outcome::Unlisted();
    if (note_.step) {
      noted_ = setup::ExamineNotedFile(fs_, note_, sys_usable ? &old : nullptr);
      if (noted_.what == setup::NotedFile::kUnlisted) return Outcome::Unlisted();
    }

    Outcome outcome = Outcome::Ok();
    if (setup_goes_on) {
      // The board uses the record in the system file; without one, setup
      // will write the compiled one.
      const SystemRecord& record = sys_usable ? old : compiled;
      outcome = CheckDataFiles(record, compiled, sys_usable);
    }
    if (outcome.IsOk()) {
      outcome = LeftoversCheck(fs_, findings_, note_, noted_).Run(sys.entry.present);
    }
    if (outcome.IsOk() && setup_goes_on) foresight_.Judge(findings_);
    if (outcome.IsOk()) outcome = CheckTwins();
    if (!outcome.IsOk()) return outcome;
    return findings_.ErrorCount() > 0 ? Outcome::Failed() : Outcome::Ok();
  }

 private:
  // The startup file, read as setup reads it over the record `old`: its
  // findings, the record it gives, and whether setup goes on past it (one
  // that cannot be read stops setup before it writes or makes anything).
  Outcome CheckStartupFile(const SystemRecord& old, SystemRecord* compiled, bool* setup_goes_on) {
    const common::Lookup startup_entry = fs_.Find(kStartupFile);
    if (startup_entry.Unknown()) return Outcome::Unlisted();
    const std::string startup_name = startup_entry.Found() ? startup_entry.Entry() : kStartupFile;
    StartupFindings startup(findings_, startup_name);
    setup::StartupStatus read = setup::StartupStatus::kRead;
    *compiled =
        setup::CompileStartupFile(fs_, startup, old, kStartupFile, &read, interrupts_).record;
    if (read == setup::StartupStatus::kInterrupted) return Outcome::Interrupted();
    if (read == setup::StartupStatus::kUnlisted) return Outcome::Unlisted();
    if (read != setup::StartupStatus::kUnreadable &&
        CheckStartupBytes(fs_, findings_, startup_name, interrupts_).IsUnlisted()) {
      return Outcome::Unlisted();
    }
    *setup_goes_on = read != setup::StartupStatus::kUnreadable;
    return Outcome::Ok();
  }

  // The system file against the record setup will store in it, and what
  // setup writes there.
  Outcome CheckSystemFile(const SystemFile& sys, const SystemRecord& compiled, bool setup_goes_on) {
    const bool sys_usable = sys.read;
    if (!sys.entry.present) {
      if (setup_goes_on) {
        findings_.Add(sys.entry.name, 0, Severity::kNote, FindingCode::kSystemFileMissing,
                      "missing; vok-setup will make it");
      }
      foresight_.Makes(sys.entry.name, setup::kRecordSize, setup::kCantCreateSystemFile.data(),
                       setup::CantWriteSystemFile());
    } else if (!sys_usable) {
      findings_.Add(sys.entry.name, 0, Severity::kError, FindingCode::kSystemFileUnreadable,
                    std::string(sys.entry.file ? "cannot be read" : "cannot be opened") +
                        "; vok-setup cannot use it");
    } else if (const common::EntryFacts facts = fs_.Inspect(common::kSystemFile);
               facts.kind == common::EntryKind::kUnknown) {
      return Outcome::Unlisted();
    } else if (!facts.writable) {
      findings_.Add(sys.entry.name, 0, Severity::kError, FindingCode::kNotWritable,
                    "this user may not write it: vok-setup stops at it (\"" +
                        std::string(setup::kCantCreateSystemFile) +
                        "\"); give the user write permission to " + sys.entry.name);
    } else if (setup_goes_on && sys.size < setup::kRecordSize) {
      findings_.Add(sys.entry.name, 0, Severity::kWarning, FindingCode::kSystemFileShort,
                    std::to_string(sys.size) + " bytes, not a whole record of 920; run vok-setup");
      foresight_.Grows(sys.entry.name, setup::kRecordSize - sys.size, facts.other_disk);
      // A new system file gets 1 in the carried word at offset 20; the one
      // that setup reads from a short file is what the file holds.
      if (const SystemRecord old = sys.Record(); sys.size < 22 && old.carried20 != 1) {
        findings_.Add(sys.entry.name, 0, Severity::kWarning, FindingCode::kCarriedWord,
                      "vok-setup keeps the carried word at offset 20 as " +
                          std::to_string(old.carried20) + " from it, where a new " +
                          common::kSystemFile +
                          " gets 1; to start from a new one, "
                          "remove " +
                          sys.entry.name + " before vok-setup runs");
      }
    } else if (setup_goes_on && setup::EncodeRecord(compiled) != sys.image) {
      // A line a setting: the value stored now, and the one setup will store.
      const std::vector<std::string> lines =
          RecordDifferences(setup::DecodeRecord(sys.image), compiled);
      for (const std::string& line : lines) {
        findings_.Add(sys.entry.name, 0, Severity::kWarning, FindingCode::kSystemFileDiffers,
                      line + "; run vok-setup");
      }
      if (lines.empty()) {
        findings_.Add(sys.entry.name, 0, Severity::kWarning, FindingCode::kSystemFileDiffers,
                      "holds bytes that no setting names and vok-setup writes anew; run vok-setup");
      }
    }

    if (sys.entry.present && sys_usable) {
      const common::EntryFacts facts = fs_.Inspect(common::kSystemFile);
      if (facts.kind == common::EntryKind::kUnknown) return Outcome::Unlisted();
      // The record is written in place, whatever the file's length.
      if (facts.writable) {
        foresight_.Reaches(sys.entry.name, setup::kRecordSize, setup::CantWriteSystemFile());
      }
    }
    return Outcome::Ok();
  }

  Entry Find(const char* name) {
    BoardFile file = FindBoardFile(fs_, name);
    return {std::move(file), fs_.Inspect(name)};
  }

  // Setup's plan of each step, by the record it will store, told and judged:
  // what it makes and what the disk must let it write, what it keeps and
  // how that fits the record.
  Outcome CheckDataFiles(const SystemRecord& record, const SystemRecord& compiled,
                         bool have_record) {
    std::vector<Entry> found;
    for (const setup::DataFile& data : setup::kDataFiles) {
      found.push_back(Find(data.name));
      if (found.back().Unlisted()) return Outcome::Unlisted();
    }
    // The first file of a step that a stopped setup run left unfinished: the
    // next run removes it and makes the step anew. One that is not that run's
    // work stays, and counts as any present file.
    if (noted_.what == setup::NotedFile::kUnfinished && note_.step) {
      for (std::size_t i = 0; i < found.size(); ++i) {
        Entry& made = found[i];
        if (&setup::kDataFiles[i] == &setup::MarkOf(*note_.step) && made.IsFile()) {
          made = Entry{BoardFile{made.file.name, false, nullptr}, {}};
        }
      }
    }
    for (const setup::Step step : setup::kSteps) {
      std::vector<Entry*> files;
      std::vector<setup::DataFileEntry> entries;
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (setup::kDataFiles[i].step != step) continue;
        Entry& entry = found[i];
        files.push_back(&entry);
        entries.push_back({entry.file.name,
                           entry.file.present ? entry.facts.kind : common::EntryKind::kAbsent,
                           entry.facts.writable});
      }
      const setup::StepPlan plan = setup::PlanStep(step, entries, compiled);
      if (plan.done) {
        CheckKeptStep(plan, files, record, compiled, have_record);
      } else {
        CheckMadeStep(plan, files);
      }
    }
    return interrupted_ ? Outcome::Interrupted() : Outcome::Ok();
  }

  // A step that setup will make: a note of each file it makes, and what a
  // file made anew over one that is there loses.
  void CheckMadeStep(const setup::StepPlan& plan, const std::vector<Entry*>& files) {
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      const setup::PlannedFile& made = plan.files[i];
      Entry& entry = *files[i];
      const std::string& name = made.found.entry;
      if (made.action == setup::FileAction::kMake) {
        findings_.Add(name, 0, Severity::kNote, FindingCode::kDataFileMissing,
                      "missing; vok-setup will make it (" + Bytes(made.bytes) + ")");
        foresight_.MakesDataFile(name, made.bytes);
      } else if (!entry.IsFile() || !entry.facts.writable) {
        findings_.Add(name, 0, Severity::kError,
                      entry.IsFile() ? FindingCode::kNotWritable : FindingCode::kNotAFile,
                      (entry.IsFile() ? std::string("this user may not write it")
                                      : NotAFile(entry.facts.kind)) +
                          ": vok-setup cannot make it anew (\"" +
                          std::string(setup::kCreationError) + "\") and removes " +
                          plan.Mark().found.entry + " again; " +
                          (entry.IsFile() ? "give the user write permission to " + name
                                          : std::string("move it away")));
      } else {
        CheckMadeAnew(entry.file, plan.Mark().found.entry);
        foresight_.Replaces(name, made.bytes, SizeOf(entry).value_or(0), entry.facts.other_disk);
      }
    }
  }

  // A step that is done: each of its files held against the record, and
  // the fix where the board cannot use it.
  void CheckKeptStep(const setup::StepPlan& plan, const std::vector<Entry*>& files,
                     const SystemRecord& record, const SystemRecord& compiled, bool have_record) {
    const setup::PlannedFile& mark = plan.Mark();
    const setup::DataFile& first = *mark.data;
    if (mark.action == setup::FileAction::kUnusable) {
      // Setup takes any entry of the name for the step's first file, and
      // makes nothing of the step while it is there.
      const std::string part = first.part;
      findings_.Add(mark.found.entry, 0, Severity::kError, FindingCode::kNotAFile,
                    NotAFile(mark.found.kind) + ": the board cannot use it as its " + first.role +
                        ", and vok-setup makes " + (part == first.role ? "none" : "no " + part) +
                        " while it is there; move it away");
      return;
    }
    std::string present;
    std::size_t count = 0;
    for (const setup::PlannedFile& file : plan.files) {
      if (file.action == setup::FileAction::kMissing) continue;
      common::AppendWithAnd(present, file.found.entry);
      ++count;
    }
    const std::string lose = std::string("to start an empty ") + first.part + ", move " + present +
                             " away: the board loses " + (count > 1 ? "their " : "its ") +
                             first.holds;
    const std::string keep = KeepingOf(plan, files, record, have_record).Advice(compiled);
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      const setup::PlannedFile& file = plan.files[i];
      Entry& entry = *files[i];
      if (file.action == setup::FileAction::kMissing) {
        findings_.Add(
            file.found.entry, 0, Severity::kError, FindingCode::kDataFileNeedsIndex,
            "missing; vok-setup makes it only together with " + mark.found.entry + "; " + lose);
        continue;
      }
      CheckSize(entry, file.data->Size(record), file.bytes, have_record, keep, lose);
      if (file.data->converted && entry.file.file) Check2a(entry.file);
    }
  }

  // The settings that keep what the files of a done step hold: those of
  // ZIBBA.SYS where every file there fits it, else those that the files'
  // sizes give, a file at a time (120 bytes a message in the index, then
  // the data file's share of each message).
  static Keeping KeepingOf(const setup::StepPlan& plan, const std::vector<Entry*>& files,
                           const SystemRecord& record, bool have_record) {
    std::vector<std::uint64_t> sizes;
    bool fit = have_record;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      if (plan.files[i].action == setup::FileAction::kMissing) continue;
      const std::optional<std::uint64_t> size = SizeOf(*files[i]);
      if (!size) return {};
      sizes.push_back(*size);
      fit = fit && *size == plan.files[i].data->Size(record);
    }
    Keeping keep;
    const auto known = [&keep](std::uint16_t SystemRecord::*member) {
      return std::find_if(keep.settings.begin(), keep.settings.end(),
                          [member](const auto& setting) { return setting.first == member; });
    };
    if (fit) {
      for (const setup::PlannedFile& file : plan.files) {
        for (const auto member : file.data->sized_by) {
          if (member != nullptr && known(member) == keep.settings.end()) {
            keep.settings.emplace_back(member, record.*member);
          }
        }
      }
      keep.source = std::string(common::kSystemFile) + " has";
      return keep;
    }
    std::string names;
    std::size_t at = 0;
    for (const setup::PlannedFile& file : plan.files) {
      if (file.action == setup::FileAction::kMissing) continue;
      const std::uint64_t size = sizes[at++];
      // The file's size by the settings known so far; the one setting not
      // yet known is what its size gives.
      std::uint64_t unit = file.data->unit;
      std::uint16_t SystemRecord::*unknown = nullptr;
      for (const auto member : file.data->sized_by) {
        if (member == nullptr) continue;
        if (const auto setting = known(member); setting != keep.settings.end()) {
          unit *= setting->second;
        } else if (unknown == nullptr) {
          unknown = member;
        } else {
          return {};
        }
      }
      if (unknown != nullptr) {
        const std::optional<std::uint16_t> value = RecordsOf(size, unit);
        if (!value) return {};
        keep.settings.emplace_back(unknown, *value);
      }
      common::AppendWithAnd(names, file.found.entry);
    }
    keep.source =
        (at > 1 ? "the sizes of " : "the size of ") + names + (at > 1 ? " give" : " gives");
    return keep;
  }

  static std::optional<std::uint64_t> SizeOf(Entry& entry) {
    return entry.file.file ? entry.file.file->Size() : std::nullopt;
  }

  // Setup makes a present data file anew, all Ctrl-Z, when the index is
  // missing: one that holds anything else holds messages that it loses.
  void CheckMadeAnew(BoardFile& data, const std::string& index) {
    // A file that cannot be read may hold messages: it is never taken for
    // fill.
    const std::optional<bool> only_fill = data.file ? OnlyCtrlZ(*data.file) : std::nullopt;
    if (interrupted_) return;
    if (!only_fill) {
      findings_.Add(data.name, 0, Severity::kError, FindingCode::kMessagesWouldBeLost,
                    "cannot be read, so it may hold messages, which would be lost: vok-setup "
                    "makes it anew, all Ctrl-Z, since " +
                        index + " is missing; put " + index + " back from a backup; or move " +
                        data.name + " away to keep a copy");
    } else if (*only_fill) {
      findings_.Add(data.name, 0, Severity::kWarning, FindingCode::kDataFileMadeAnew,
                    "vok-setup will make it anew, all Ctrl-Z, since " + index + " is missing");
    } else {
      findings_.Add(data.name, 0, Severity::kError, FindingCode::kMessagesWouldBeLost,
                    "the messages in it will be lost: vok-setup makes it anew, all Ctrl-Z, since " +
                        index + " is missing; put " + index + " back from a backup; or move " +
                        data.name + " away to keep a copy");
    }
  }

  // True when every byte of the file is Ctrl-Z; read up to the first that is
  // not. None when it cannot be read, or an interrupt came.
  std::optional<bool> OnlyCtrlZ(common::File& file) {
    std::vector<unsigned char> bytes(1u << 16);
    for (;;) {
      interrupted_ = interrupts_.Pending() != 0;
      if (interrupted_) return std::nullopt;
      const common::IoResult read = file.Read(bytes.data(), bytes.size());
      if (!read.IsOk()) return std::nullopt;
      const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(read.count);
      if (std::find_if(bytes.begin(), end,
                       [](unsigned char b) { return b != common::kMessageDataFill; }) != end) {
        return false;
      }
      if (read.count < bytes.size()) return true;
    }
  }

  // Setup keeps a present data file as it is: one that does not fit the
  // record setup will store is an error now, before setup makes the board
  // so. One that fits it but not the record in ZIBBA.SYS, setup mends. The
  // advice `keep` names the settings that keep what the file holds; `lose`
  // says what moving the file away costs.
  void CheckSize(Entry& entry, std::uint64_t stored, std::uint64_t compiled, bool have_record,
                 const std::string& keep, const std::string& lose) {
    BoardFile& file = entry.file;
    if (!entry.IsFile()) {
      findings_.Add(file.name, 0, Severity::kError, FindingCode::kNotAFile,
                    NotAFile(entry.facts.kind) + "; the board cannot use it: move it away");
      return;
    }
    const std::optional<std::uint64_t> size = file.file ? file.file->Size() : std::nullopt;
    if (!size) {
      findings_.Add(file.name, 0, Severity::kError, FindingCode::kUnreadable, "cannot be read");
      return;
    }
    const bool fits_record = have_record && stored == *size;
    if (*size != compiled) {
      findings_.Add(file.name, 0, Severity::kError, FindingCode::kDataFileSize,
                    Bytes(*size) +
                        (fits_record ? std::string("; it fits ") + common::kSystemFile +
                                           ", but the record vok-setup will store asks for "
                                     : "; the record vok-setup will store asks for ") +
                        std::to_string(compiled) + "; " + keep + lose);
    } else if (have_record && stored != compiled) {
      findings_.Add(file.name, 0, Severity::kWarning, FindingCode::kDataFileSize,
                    Bytes(*size) + "; " + common::kSystemFile + " asks for " +
                        std::to_string(stored) +
                        ", the record vok-setup will store fits it: run vok-setup");
    }
  }

  // Names that differ only in case: every program works on the first in byte
  // order, and the others lie there unused.
  Outcome CheckTwins() {
    std::vector<const char*> names{kStartupFile, common::kSystemFile};
    for (const setup::DataFile& data : setup::kDataFiles) names.push_back(data.name);
    for (const char* name : names) {
      const common::Lookup twins = fs_.Find(name);
      if (twins.Unknown()) return Outcome::Unlisted();
      for (std::size_t i = 1; i < twins.entries.size(); ++i) {
        findings_.Add(twins.entries[i], 0, Severity::kWarning, FindingCode::kCaseTwin,
                      "differs from " + twins.Entry() + " only in case; every program uses " +
                          twins.Entry() + " and leaves this one alone");
      }
    }
    // What a stopped run leaves: a twin of it stays after the one that the
    // programs use is gone, and is then taken for one of their own.
    for (const char* name : {setup::kNoteFile, setup::kNewSystemFile, idxconv::kJournalFile}) {
      const common::Lookup twins = fs_.Find(name);
      if (twins.Unknown()) return Outcome::Unlisted();
      for (std::size_t i = 1; i < twins.entries.size(); ++i) {
        findings_.Add(twins.entries[i], 0, Severity::kError, FindingCode::kCaseTwin,
                      "differs from " + twins.Entry() + " only in case; the programs work on " +
                          twins.Entry() +
                          " alone and cannot tell this one from their own; move the one that is "
                          "not theirs away");
      }
    }
    return Outcome::Ok();
  }

  void Check2a(BoardFile& index) {
    const std::optional<std::uint64_t> count = Count2aRecords(*index.file, interrupts_);
    interrupted_ = interrupts_.Pending() != 0;
    if (interrupted_) return;
    if (!count) {
      findings_.Add(index.name, 0, Severity::kError, FindingCode::kUnreadable, "cannot be read");
    } else if (*count > 0) {
      findings_.Add(index.name, 0, Severity::kWarning, FindingCode::kIndexNotConverted,
                    std::to_string(*count) + (*count == 1 ? " record is" : " records are") +
                        " still in the 2a layout; run vok-idxconv");
    }
  }

  common::FileSystem& fs_;
  const common::InterruptFlag& interrupts_;
  Findings findings_;
  SetupForesight foresight_;
  // The note of a stopped setup run, and what the file it names is.
  setup::LeftNote note_;
  setup::NotedFileFound noted_;
  bool interrupted_ = false;
};

// The findings, given whole or not at all: a check that stopped part-way
// (interrupted, or in a directory whose listing failed, where present files
// would look missing) has no answer to give.
class HeldOutput final : public common::Console {
 public:
  using common::Console::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

}  // namespace

Outcome CheckBoard(const common::RunContext& context) {
  HeldOutput held;
  ConsoleFindings sink(held);
  Outcome outcome = BoardCheck(context, sink).Run();
  if (outcome.IsOk() || outcome.IsFailed()) context.out.Write(held.text);
  return outcome;
}

Outcome CheckBoardFindings(const common::RunContext& context, std::vector<Finding>* found) {
  KeptFindings kept;
  Outcome outcome = BoardCheck(context, kept).Run();
  *found = std::move(kept.all);
  return outcome;
}

}  // namespace vok_config
