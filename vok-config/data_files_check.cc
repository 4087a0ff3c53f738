#include "vok-config/data_files_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/message_text.h"
#include "idxconv/index_records.h"
#include "setup/data_file_plan.h"
#include "setup/data_files.h"
#include "setup/keywords.h"
#include "vok-config/board_files.h"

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

// A count of records that a file of `size` holds whole, if it does. An empty
// file gives none: it is what a setup run that the disk stopped at its first
// block leaves, not the size of any board's file, and advice to set a count
// of 0 would make the board so.
std::optional<std::uint16_t> RecordsOf(std::uint64_t size, std::uint64_t record) {
  if (record == 0 || size == 0 || size % record != 0 || size / record > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(size / record);
}

}  // namespace

// The settings that keep what present files hold, where a file's size gives
// them: "set message-total 50 and message-size 2048 in VOK.SET, as ZIBBA.SYS
// has them; or, ". Empty when none can be told, or none needs changing.
struct DataFilesCheck::Keeping {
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

// Setup's plan of each step, by the record it will store, told and judged:
// what it makes and what the disk must let it write, what it keeps and
// how that fits the record.
Outcome DataFilesCheck::Run(const SystemRecord& record, const SystemRecord& compiled,
                            bool have_record) {
  files_.clear();
  files_.reserve(std::size(setup::kDataFiles));
  for (const setup::DataFile& data : setup::kDataFiles) {
    files_.push_back(FindBoardFile(fs_, data.name));
  }
  // What setup's clean-up removes (the first file of a step that a stopped
  // run left unfinished): the run finds none of it, and makes the step anew.
  for (BoardFile& made : files_) {
    if (made.found.Found() && std::find(cleaned_up_.begin(), cleaned_up_.end(),
                                        made.found.Entry()) != cleaned_up_.end()) {
      common::Lookup gone;
      gone.name = made.found.Entry();
      made = BoardFile{std::move(gone)};
    }
  }
  for (const setup::Step step : setup::kSteps) {
    std::vector<common::Lookup> entries;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (setup::kDataFiles[i].step == step) entries.push_back(files_[i].found);
    }
    const setup::StepPlan plan = setup::PlanStep(step, std::move(entries), compiled);
    if (plan.done) {
      CheckKeptStep(plan, record, compiled, have_record);
    } else {
      CheckMadeStep(plan);
    }
  }
  return interrupted_ ? Outcome::Interrupted() : Outcome::Ok();
}

// The data file that a file of a step's plan is, with its file.
BoardFile& DataFilesCheck::FileOf(const setup::PlannedFile& planned) {
  return files_[static_cast<std::size_t>(planned.data - setup::kDataFiles.data())];
}

// A step that setup will make: a note of each file it makes, and what a
// file made anew over one that is there loses.
void DataFilesCheck::CheckMadeStep(const setup::StepPlan& plan) {
  for (const setup::PlannedFile& made : plan.files) {
    BoardFile& entry = FileOf(made);
    const std::string& name = made.found.Shown();
    if (made.action == setup::FileAction::kMake) {
      findings_.Add(name, 0, Severity::kNote, FindingCode::kDataFileMissing,
                    "missing; vok-setup will make it (" + Bytes(made.bytes) + ")");
    } else if (!entry.IsFile() || !entry.found.facts.writable) {
      findings_.Add(name, 0, Severity::kError,
                    entry.IsFile() ? FindingCode::kNotWritable : FindingCode::kNotAFile,
                    (entry.IsFile() ? std::string("this user may not write it")
                                    : NotAFile(entry.found.facts.kind)) +
                        ": vok-setup cannot make it anew (\"" + std::string(setup::kCreationError) +
                        "\") and removes " + plan.Mark().found.Shown() + " again; " +
                        (entry.IsFile() ? "give the user write permission to " + name
                                        : std::string("move it away")));
    } else {
      CheckMadeAnew(entry, plan.Mark().found.Shown());
    }
  }
}

// A step that is done: each of its files held against the record, and
// the fix where the board cannot use it.
void DataFilesCheck::CheckKeptStep(const setup::StepPlan& plan, const SystemRecord& record,
                                   const SystemRecord& compiled, bool have_record) {
  const setup::PlannedFile& mark = plan.Mark();
  const setup::DataFile& first = *mark.data;
  if (mark.action == setup::FileAction::kUnusable) {
    // Setup takes any entry of the name for the step's first file, and
    // makes nothing of the step while it is there.
    const std::string part = first.part;
    findings_.Add(mark.found.Shown(), 0, Severity::kError, FindingCode::kNotAFile,
                  NotAFile(mark.found.facts.kind) + ": the board cannot use it as its " +
                      first.Role() + ", and vok-setup makes " +
                      (part == first.Role() ? "none" : "no " + part) +
                      " while it is there; move it away");
    return;
  }
  std::string present;
  std::size_t count = 0;
  for (const setup::PlannedFile& file : plan.files) {
    if (file.action == setup::FileAction::kMissing) continue;
    common::AppendWithAnd(present, file.found.Shown());
    ++count;
  }
  const std::string lose = std::string("to start an empty ") + first.part + ", move " + present +
                           " away: the board loses " + (count > 1 ? "their " : "its ") +
                           first.holds;
  const std::string keep = KeepingOf(plan, record, have_record).Advice(compiled);
  for (const setup::PlannedFile& file : plan.files) {
    BoardFile& entry = FileOf(file);
    if (file.action == setup::FileAction::kMissing) {
      findings_.Add(
          file.found.Shown(), 0, Severity::kError, FindingCode::kDataFileNeedsIndex,
          "missing; vok-setup makes it only together with " + mark.found.Shown() + "; " + lose);
      continue;
    }
    CheckSize(entry, file.data->Size(record), file.bytes, have_record, keep, lose);
    if (file.data->converted && entry.file) Check2a(entry);
  }
}

// The settings that keep what the files of a done step hold: those of
// ZIBBA.SYS where every file there fits it, else those that the files'
// sizes give, a file at a time (120 bytes a message in the index, then
// the data file's share of each message).
DataFilesCheck::Keeping DataFilesCheck::KeepingOf(const setup::StepPlan& plan,
                                                  const SystemRecord& record, bool have_record) {
  std::vector<std::uint64_t> sizes;
  bool fit = have_record;
  for (const setup::PlannedFile& file : plan.files) {
    if (file.action == setup::FileAction::kMissing) continue;
    const std::optional<std::uint64_t> size = SizeOf(FileOf(file));
    if (!size) return {};
    sizes.push_back(*size);
    fit = fit && *size == file.data->Size(record);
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
    common::AppendWithAnd(names, file.found.Shown());
  }
  keep.source = (at > 1 ? "the sizes of " : "the size of ") + names + (at > 1 ? " give" : " gives");
  return keep;
}

std::optional<std::uint64_t> DataFilesCheck::SizeOf(BoardFile& file) {
  return file.file ? file.file->Size().Known() : std::nullopt;
}

// Setup makes a present data file anew, all Ctrl-Z, when the index is
// missing: one that holds anything else holds messages that it loses.
void DataFilesCheck::CheckMadeAnew(BoardFile& data, const std::string& index) {
  // A file that cannot be read may hold messages: it is never taken for
  // fill.
  std::optional<bool> only_fill;
  if (data.file) {
    const auto learn = [&]() -> std::optional<std::uint64_t> {
      const std::optional<bool> only = OnlyCtrlZ(*data.file);
      if (!only) return std::nullopt;
      return *only ? 1 : 0;
    };
    const std::optional<std::uint64_t> fact =
        kept_ != nullptr ? kept_->Fact(data.found.Shown(), "only Ctrl-Z", learn) : learn();
    if (fact) only_fill = *fact == 1;
  }
  if (interrupted_) return;
  if (!only_fill) {
    findings_.Add(data.found.Shown(), 0, Severity::kError, FindingCode::kMessagesWouldBeLost,
                  "cannot be read, so it may hold messages, which would be lost: vok-setup "
                  "makes it anew, all Ctrl-Z, since " +
                      index + " is missing; put " + index + " back from a backup; or move " +
                      data.found.Shown() + " away to keep a copy");
  } else if (*only_fill) {
    findings_.Add(data.found.Shown(), 0, Severity::kWarning, FindingCode::kDataFileMadeAnew,
                  "vok-setup will make it anew, all Ctrl-Z, since " + index + " is missing");
  } else {
    findings_.Add(data.found.Shown(), 0, Severity::kError, FindingCode::kMessagesWouldBeLost,
                  "the messages in it will be lost: vok-setup makes it anew, all Ctrl-Z, since " +
                      index + " is missing; put " + index + " back from a backup; or move " +
                      data.found.Shown() + " away to keep a copy");
  }
}

// True when every byte of the file is Ctrl-Z; read up to the first that is
// not. None when it cannot be read, or an interrupt came.
std::optional<bool> DataFilesCheck::OnlyCtrlZ(common::File& file) {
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
void DataFilesCheck::CheckSize(BoardFile& file, std::uint64_t stored, std::uint64_t compiled,
                               bool have_record, const std::string& keep, const std::string& lose) {
  const std::string& name = file.found.Shown();
  if (!file.IsFile()) {
    findings_.Add(name, 0, Severity::kError, FindingCode::kNotAFile,
                  NotAFile(file.found.facts.kind) + "; the board cannot use it: move it away");
    return;
  }
  const std::optional<std::uint64_t> size = file.file ? file.file->Size().Known() : std::nullopt;
  if (!size) {
    findings_.Add(name, 0, Severity::kError, FindingCode::kUnreadable, "cannot be read");
    return;
  }
  const bool fits_record = have_record && stored == *size;
  if (*size != compiled) {
    findings_.Add(name, 0, Severity::kError, FindingCode::kDataFileSize,
                  Bytes(*size) +
                      (fits_record ? std::string("; it fits ") + common::kSystemFile +
                                         ", but the record vok-setup will store asks for "
                                   : "; the record vok-setup will store asks for ") +
                      std::to_string(compiled) + "; " + keep + lose);
  } else if (have_record && stored != compiled) {
    findings_.Add(name, 0, Severity::kWarning, FindingCode::kDataFileSize,
                  Bytes(*size) + "; " + common::kSystemFile + " asks for " +
                      std::to_string(stored) +
                      ", the record vok-setup will store fits it: run vok-setup");
  }
}

void DataFilesCheck::Check2a(BoardFile& index) {
  const auto learn = [&] { return Count2aRecords(*index.file, interrupts_); };
  const std::optional<std::uint64_t> count =
      kept_ != nullptr ? kept_->Fact(index.found.Shown(), "2a records", learn) : learn();
  interrupted_ = interrupts_.Pending() != 0;
  if (interrupted_) return;
  if (!count) {
    findings_.Add(index.found.Shown(), 0, Severity::kError, FindingCode::kUnreadable,
                  "cannot be read");
  } else if (*count > 0) {
    findings_.Add(index.found.Shown(), 0, Severity::kWarning, FindingCode::kIndexNotConverted,
                  std::to_string(*count) + (*count == 1 ? " record is" : " records are") +
                      " still in the 2a layout; run vok-idxconv");
  }
}

}  // namespace vok_config
