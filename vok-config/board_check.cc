#include "vok-config/board_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "idxconv/index_conversion.h"
#include "idxconv/undo_journal.h"
#include "setup/setup_run.h"
#include "setup/startup_reader.h"
#include "setup/system_record.h"
#include "setup/unfinished_files.h"
#include "vok-config/board_files.h"
#include "vok-config/findings.h"
#include "vok-config/startup_findings.h"

namespace vok_config {

namespace {

using setup::SystemRecord;

using common::kStartupFile;

constexpr std::size_t kIndexRecordSize = common::kIndexRecordSize;

std::string Quoted(const setup::TextField& text) {
  return "\"" + common::ShownText(text.data()) + "\"";
}

std::string TopicText(const setup::TopicSlot& slot) {
  if (slot.name[0] == 0) return "free";
  const std::string name(slot.name.begin(), std::find(slot.name.begin(), slot.name.end(), 0));
  const std::string description(slot.description.begin(),
                                std::find(slot.description.begin(), slot.description.end(), 0));
  return "\"" + name + " " + description + "\"";
}

std::string EventText(const setup::EventSlot& slot) {
  if (slot.type == 0) return "free";
  std::string text = std::to_string(slot.hour) + ":" + (slot.minute < 10 ? "0" : "") +
                     std::to_string(slot.minute) + " " + std::to_string(slot.param) + " " +
                     std::string(1, static_cast<char>(slot.type));
  if ((slot.options & 1u) != 0) text += " o";
  return text;
}

// The settings in which the stored record `a` differs from the compiled
// `b`, a line each: "node: 5 -> 7".
std::vector<std::string> Differences(const SystemRecord& a, const SystemRecord& b) {
  std::vector<std::string> lines;
  for (const setup::KeywordRow& row : setup::kKeywords) {
    const std::string name = row.name;
    switch (row.kind) {
      case setup::ValueKind::kNumber:
      case setup::ValueKind::kZone:
        if (a.*row.number != b.*row.number) {
          lines.push_back(name + ": " + std::to_string(a.*row.number) + " -> " +
                          std::to_string(b.*row.number));
        }
        break;
      case setup::ValueKind::kLineText:
      case setup::ValueKind::kWordText:
        if (a.*row.text != b.*row.text) {
          lines.push_back(name + ": " + Quoted(a.*row.text) + " -> " + Quoted(b.*row.text));
        }
        break;
      case setup::ValueKind::kTopic:
        for (std::size_t i = 0; i < a.topics.size(); ++i) {
          if (a.topics[i] == b.topics[i]) continue;
          lines.push_back("topic " + std::to_string(i + 1) + ": " + TopicText(a.topics[i]) +
                          " -> " + TopicText(b.topics[i]));
        }
        break;
      case setup::ValueKind::kEvent:
        for (std::size_t i = 0; i < a.events.size(); ++i) {
          if (a.events[i] == b.events[i]) continue;
          lines.push_back("event " + std::to_string(i + 1) + ": " + EventText(a.events[i]) +
                          " -> " + EventText(b.events[i]));
        }
        break;
    }
  }
  return lines;
}

// Counts the whole records of the index that are still in the 2a layout;
// none when it cannot be read, or an interrupt came.
std::optional<std::uint64_t> Count2aRecords(common::File& index,
                                            const common::InterruptFlag& interrupts) {
  std::vector<unsigned char> batch(idxconv::kBatchBytes);
  std::uint64_t count = 0;
  for (;;) {
    if (interrupts.Pending() != 0) return std::nullopt;
    const common::IoResult read = index.Read(batch.data(), batch.size());
    if (!read.ok) return std::nullopt;
    for (std::size_t at = 0; at + kIndexRecordSize <= read.count; at += kIndexRecordSize) {
      count += idxconv::Has2aLayout(batch.data() + at) ? 1 : 0;
    }
    if (read.count < batch.size()) return count;
  }
}

class BoardCheck {
 public:
  BoardCheck(const common::RunContext& context, common::Console& out)
      : fs_(context.fs), interrupts_(context.interrupts), findings_(out) {}

  int Run() {
    const SystemFile sys = ReadSystemFile(fs_);
    const bool sys_usable = sys.read;
    const SystemRecord old = sys_usable ? sys.Record() : setup::CarriedForNewFile();

    const std::optional<std::string> startup_entry = fs_.EntryName(kStartupFile);
    StartupFindings startup(findings_, startup_entry.value_or(kStartupFile));
    setup::StartupStatus read = setup::StartupStatus::kRead;
    const SystemRecord compiled =
        setup::CompileStartupFile(fs_, startup, old, kStartupFile, &read, interrupts_).record;
    if (read == setup::StartupStatus::kInterrupted) return common::kInterrupted;

    if (!sys.entry.present) {
      findings_.Add(sys.entry.name, 0, Severity::kNote, "missing; vok-setup will make it");
    } else if (!sys_usable) {
      findings_.Add(sys.entry.name, 0, Severity::kError,
                    std::string(sys.entry.file ? "cannot be read" : "cannot be opened") +
                        "; vok-setup cannot use it");
    } else if (sys.size < setup::kRecordSize) {
      findings_.Add(sys.entry.name, 0, Severity::kWarning,
                    std::to_string(sys.size) + " bytes, not a whole record of 920; run vok-setup");
    } else if (setup::EncodeRecord(compiled) != sys.image) {
      // A line a setting: the value stored now, and the one setup will store.
      const std::vector<std::string> lines = Differences(setup::DecodeRecord(sys.image), compiled);
      for (const std::string& line : lines) {
        findings_.Add(sys.entry.name, 0, Severity::kWarning, line + "; run vok-setup");
      }
      if (lines.empty()) {
        findings_.Add(sys.entry.name, 0, Severity::kWarning,
                      "holds bytes that no setting names and vok-setup writes anew; run vok-setup");
      }
    }

    // The board uses the record in the system file; without one, setup
    // will write the compiled one.
    const SystemRecord& record = sys_usable ? old : compiled;
    CheckDataFiles(record, compiled, sys_usable);
    if (interrupted_) return common::kInterrupted;
    CheckWhatStoppedRunsLeft();
    CheckTwins();
    return findings_.ErrorCount() > 0 ? 1 : 0;
  }

 private:
  void CheckDataFiles(const SystemRecord& record, const SystemRecord& compiled, bool have_record) {
    BoardFile index = FindBoardFile(fs_, setup::kIndexData.name);
    BoardFile data = FindBoardFile(fs_, setup::kMessageData.name);
    BoardFile callers = FindBoardFile(fs_, setup::kCallerData.name);
    // The file of a step that a stopped setup run left unfinished: the next
    // run removes it and makes the step anew.
    const std::optional<setup::Step> unfinished = setup::NotedStep(fs_);
    if (unfinished == setup::Step::kMessageBase) index = BoardFile{index.name, false, nullptr};
    if (unfinished == setup::Step::kCallerFile) callers = BoardFile{callers.name, false, nullptr};
    const auto index_size = setup::kIndexData.size;
    const auto data_size = setup::kMessageData.size;
    const auto caller_size = setup::kCallerData.size;

    if (!index.present) {
      findings_.Add(index.name, 0, Severity::kNote,
                    "missing; vok-setup will make it (" + Bytes(index_size(compiled)) + ")");
      if (data.present) {
        findings_.Add(
            data.name, 0, Severity::kWarning,
            "vok-setup will make it anew, all Ctrl-Z, since " + index.name + " is missing");
      } else {
        findings_.Add(data.name, 0, Severity::kNote,
                      "missing; vok-setup will make it (" + Bytes(data_size(compiled)) + ")");
      }
    } else {
      CheckSize(index, index_size(record), index_size(compiled), have_record,
                Keep(setup::Keyword::kMessageTotal, record.message_count, compiled.message_count),
                LoseMessages(index.name, data.name));
      if (index.file) Check2a(index);
      if (data.present) {
        CheckSize(
            data, data_size(record), data_size(compiled), have_record,
            Keep(setup::Keyword::kMessageTotal, record.message_count, compiled.message_count) +
                Keep(setup::Keyword::kMessageSize, record.message_size, compiled.message_size),
            LoseMessages(index.name, data.name));
      } else {
        findings_.Add(data.name, 0, Severity::kError,
                      "missing; vok-setup makes it only together with " + index.name +
                          "; to start an empty message base, move " + index.name +
                          " away: the board loses its messages");
      }
    }
    if (!callers.present) {
      findings_.Add(callers.name, 0, Severity::kNote,
                    "missing; vok-setup will make it (" + Bytes(caller_size(compiled)) + ")");
    } else {
      CheckSize(callers, caller_size(record), caller_size(compiled), have_record,
                Keep(setup::Keyword::kCallers, record.callers, compiled.callers),
                "to start an empty caller file, move " + callers.name +
                    " away: the board loses its callers");
    }
  }

  // The setting that keeps what a present file holds, when VOK.SET changes
  // it: "set message-total 200, as ZIBBA.SYS has it; or, ".
  static std::string Keep(setup::Keyword keyword, std::uint16_t stored, std::uint16_t compiled) {
    if (stored == compiled) return "";
    return std::string("set ") + setup::RowOf(keyword).name + " " + std::to_string(stored) +
           " in VOK.SET, as ZIBBA.SYS has it; or, ";
  }

  static std::string LoseMessages(const std::string& index, const std::string& data) {
    return "to start an empty message base, move " + index + " and " + data +
           " away: the board loses their messages";
  }

  // What a run that was killed or cut off from power left behind.
  void CheckWhatStoppedRunsLeft() {
    if (const std::optional<std::string> journal = fs_.EntryName(idxconv::kJournalFile)) {
      findings_.Add(*journal, 0, Severity::kWarning,
                    "an interrupted conversion; run vok-idxconv to finish it");
    }
    if (const std::optional<std::string> note = fs_.EntryName(setup::kNoteFile)) {
      const std::optional<setup::Step> step = setup::NotedStep(fs_);
      findings_.Add(*note, 0, Severity::kNote,
                    !step ? "left by a vok-setup run that was stopped; vok-setup will remove it"
                    : *step == setup::Step::kMessageBase
                        ? "a vok-setup run left ZIBBA.IDX and ZIBBA.DAT unfinished; the next run "
                          "makes them anew"
                        : "a vok-setup run left ZIBBA.CLR unfinished; the next run makes it anew");
    }
    if (const std::optional<std::string> sys = fs_.EntryName(setup::kNewSystemFile)) {
      findings_.Add(
          *sys, 0, Severity::kNote,
          "left by a vok-setup run that was stopped before ZIBBA.SYS was whole; vok-setup "
          "will remove it");
    }
  }

  static std::string Bytes(std::uint64_t size) { return std::to_string(size) + " bytes"; }

  // Setup keeps a present data file as it is: one that does not fit the
  // record setup will store is an error now, before setup makes the board
  // so. One that fits it but not the record in ZIBBA.SYS, setup mends. The
  // advice keeping what the file holds, `keep`, counts only where the file
  // fits ZIBBA.SYS; `lose` says what moving the file away costs.
  void CheckSize(BoardFile& file, std::uint64_t stored, std::uint64_t compiled, bool have_record,
                 const std::string& keep, const std::string& lose) {
    const std::optional<std::uint64_t> size = file.file ? file.file->Size() : std::nullopt;
    if (!size) {
      findings_.Add(file.name, 0, Severity::kError, "cannot be read");
      return;
    }
    const bool fits_record = have_record && stored == *size;
    if (*size != compiled) {
      // A file that fits neither record holds what no setting keeps.
      const std::string fix = (fits_record ? keep : "") + lose;
      findings_.Add(file.name, 0, Severity::kError,
                    Bytes(*size) +
                        (fits_record ? "; it fits ZIBBA.SYS, but the record vok-setup will store "
                                       "asks for "
                                     : "; the record vok-setup will store asks for ") +
                        std::to_string(compiled) + "; " + fix);
    } else if (have_record && stored != compiled) {
      findings_.Add(file.name, 0, Severity::kWarning,
                    Bytes(*size) + "; ZIBBA.SYS asks for " + std::to_string(stored) +
                        ", the record vok-setup will store fits it: run vok-setup");
    }
  }

  // Names that differ only in case: every program works on the first in byte
  // order, and the others lie there unused.
  void CheckTwins() {
    for (const char* name : {kStartupFile, common::kSystemFile, common::kIndexFile,
                             common::kDataFile, common::kCallerFile}) {
      const std::vector<std::string> twins = fs_.EntryNames(name);
      for (std::size_t i = 1; i < twins.size(); ++i) {
        findings_.Add(twins[i], 0, Severity::kWarning,
                      "differs from " + twins[0] + " only in case; every program uses " + twins[0] +
                          " and leaves this one alone");
      }
    }
  }

  void Check2a(BoardFile& index) {
    const std::optional<std::uint64_t> count = Count2aRecords(*index.file, interrupts_);
    interrupted_ = interrupts_.Pending() != 0;
    if (interrupted_) return;
    if (!count) {
      findings_.Add(index.name, 0, Severity::kError, "cannot be read");
    } else if (*count > 0) {
      findings_.Add(index.name, 0, Severity::kWarning,
                    std::to_string(*count) + (*count == 1 ? " record is" : " records are") +
                        " still in the 2a layout; run vok-idxconv");
    }
  }

  common::FileSystem& fs_;
  const common::InterruptFlag& interrupts_;
  Findings findings_;
  bool interrupted_ = false;
};

// The findings, held until it is known that the directory could be listed
// throughout: a listing that failed part-way makes present files look
// missing.
class HeldOutput final : public common::Console {
 public:
  using common::Console::Write;
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

}  // namespace

int CheckBoard(const common::RunContext& context) {
  HeldOutput held;
  const int code = BoardCheck(context, held).Run();
  if (context.fs.ListingFailed()) {
    context.status.Write(kUnlistedDirectory);
    return 1;
  }
  // An interrupted check has no answer to give.
  if (code != common::kInterrupted) context.out.Write(held.text);
  return code;
}

}  // namespace vok_config
