/*
 * Works out what becomes of each data file of a setup step, and words the lines that tell of it.
 * LookAtStep and PlanStep pick the step's rows out of kDataFiles by the same test, so entries and
 * files are paired by position alone. PlanStep reads no disk: it works from the entries and record
 * it is handed, and PlanStepNow joins it to a fresh look-up. The questions StepPlan answers are
 * read off the finished actions.
 */
#include "setup/data_file_plan.h"

#include <algorithm>
#include <utility>

#include "common/message_text.h"

namespace setup {

bool StepPlan::MakesOverPresent() const {
  return std::any_of(files.begin(), files.end(),
                     [](const PlannedFile& file) { return file.action == FileAction::kMakeAnew; });
}

bool StepPlan::MakesConverted() const {
  // A done step makes nothing, so an index that is merely there must not count.
  return !done && std::any_of(files.begin(), files.end(),
                              [](const PlannedFile& file) { return file.data->converted; });
}

bool StepPlan::LeavesUnusable() const {
  return std::any_of(files.begin(), files.end(),
                     [](const PlannedFile& file) { return file.action == FileAction::kUnusable; });
}

std::vector<common::Lookup> LookAtStep(common::FileSystem& fs, Step step) {
  std::vector<common::Lookup> entries;
  for (const DataFile& data : kDataFiles) {
    if (data.step == step) entries.push_back(fs.Look(data.name));
  }
  return entries;
}

StepPlan PlanStep(Step step, std::vector<common::Lookup> entries, const SystemRecord& record) {
  StepPlan plan;
  plan.step = step;
  std::size_t at = 0;
  for (const DataFile& data : kDataFiles) {
    if (data.step != step) continue;
    PlannedFile file;
    file.data = &data;
    // With fewer entries than files, the rest keep a default Lookup.
    if (at < entries.size()) file.found = std::move(entries[at]);
    ++at;
    file.bytes = data.Size(record);
    plan.files.push_back(std::move(file));
  }
  // Mark() takes the front of files, which must not be empty.
  if (plan.files.empty()) return plan;
  // An entry of any kind marks the step done, even a directory under the index's name.
  plan.done = plan.Mark().found.facts.kind != common::EntryKind::kAbsent;
  for (PlannedFile& file : plan.files) {
    const common::EntryKind kind = file.found.facts.kind;
    if (plan.done) {
      if (kind == common::EntryKind::kAbsent) {
        file.action = FileAction::kMissing;
      } else {
        file.action = kind == common::EntryKind::kFile ? FileAction::kThere : FileAction::kUnusable;
      }
    } else {
      // Being there is not enough: the table's row must also allow the file to be made over.
      file.action = kind != common::EntryKind::kAbsent && file.data->made_over
                        ? FileAction::kMakeAnew
                        : FileAction::kMake;
    }
  }
  return plan;
}

StepPlan PlanStepNow(common::FileSystem& fs, Step step, const SystemRecord& record) {
  return PlanStep(step, LookAtStep(fs, step), record);
}

std::string AlreadyLine(Step step) {
  return std::string("A ") + MarkOf(step).part + " already exists\r\n";
}

std::string CreatingLine(const DataFile& data) {
  return std::string("Creating file ") + data.name + "\r\n";
}

std::string KeptLine(const PlannedFile& file) { return file.found.Shown() + " kept as it is\r\n"; }

std::string RemovedAgainLine(const PlannedFile& mark) {
  return std::string(mark.data->name) + " removed again\r\n";
}

std::string UnusableLine(const PlannedFile& file) {
  return file.found.Shown() + " is " + common::NotAFile(file.found.facts.kind) +
         ": the board cannot use it, and vok-setup makes no " + file.data->part +
         " while it is there; move it away\n";
}

}  // namespace setup
