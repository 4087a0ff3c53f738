// The board's data files as setup will find them: setup's plan of each step,
// by the record it will store, told and judged. Of a step that setup will
// make, a note of each file it makes, what a file made anew over one that is
// there loses, and what the disk must let it write; of a step that is done,
// each of its files held against the record, the index's records still in
// the 2a layout, and the fix where the board cannot use a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/interrupts.h"
#include "common/outcome.h"
#include "setup/data_file_plan.h"
#include "setup/recovery.h"
#include "setup/step_note.h"
#include "setup/system_record.h"
#include "vok-config/board_files.h"
#include "vok-config/findings.h"
#include "vok-config/kept_file_facts.h"
#include "vok-config/setup_foresight.h"

namespace vok_config {

class DataFilesCheck {
 public:
  // `note` and `noted`: setup's note as read, and the file it names as
  // setup judges it; `foresight` is told what setup will write. `kept`,
  // where given, keeps what the files' bytes told from check to check.
  DataFilesCheck(common::FileSystem& fs, const common::InterruptFlag& interrupts,
                 Findings& findings, SetupForesight& foresight, const setup::LeftNote& note,
                 const setup::NotedFileFound& noted, KeptFileFacts* kept = nullptr)
      : fs_(fs),
        interrupts_(interrupts),
        findings_(findings),
        foresight_(foresight),
        note_(note),
        noted_(noted),
        kept_(kept) {}

  // Adds the findings of every step. `record` is the record the board uses
  // (that of ZIBBA.SYS, where `have_record`), `compiled` the one setup will
  // store. Interrupted when an interrupt came.
  common::Outcome Run(const setup::SystemRecord& record, const setup::SystemRecord& compiled,
                      bool have_record);

 private:
  struct Entry;
  struct Keeping;

  Entry Find(const char* name);
  void CheckMadeStep(const setup::StepPlan& plan, const std::vector<Entry*>& files);
  void CheckKeptStep(const setup::StepPlan& plan, const std::vector<Entry*>& files,
                     const setup::SystemRecord& record, const setup::SystemRecord& compiled,
                     bool have_record);
  static Keeping KeepingOf(const setup::StepPlan& plan, const std::vector<Entry*>& files,
                           const setup::SystemRecord& record, bool have_record);
  static std::optional<std::uint64_t> SizeOf(Entry& entry);
  void CheckMadeAnew(BoardFile& data, const std::string& index);
  std::optional<bool> OnlyCtrlZ(common::File& file);
  void CheckSize(Entry& entry, std::uint64_t stored, std::uint64_t compiled, bool have_record,
                 const std::string& keep, const std::string& lose);
  void Check2a(BoardFile& index);

  common::FileSystem& fs_;
  const common::InterruptFlag& interrupts_;
  Findings& findings_;
  SetupForesight& foresight_;
  const setup::LeftNote& note_;
  const setup::NotedFileFound& noted_;
  KeptFileFacts* kept_;
  bool interrupted_ = false;
};

}  // namespace vok_config
