// The board's data files as setup will find them: setup's plan of each step,
// by the record it will store, told and judged. Of a step that setup will
// make, a note of each file it makes, what a file made anew over one that is
// there loses, and what the disk must let it write; of a step that is done,
// each of its files held against the record, the index's records still in
// the 2a layout, and the fix where the board cannot use a file. What the
// disk lets setup write is judged from setup's own dry run
// (setup_run_check.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/interrupts.h"
#include "common/outcome.h"
#include "setup/data_file_plan.h"
#include "setup/system_record.h"
#include "vok-config/board_files.h"
#include "vok-config/findings.h"
#include "vok-config/kept_file_facts.h"

namespace vok_config {

class DataFilesCheck {
 public:
  // `cleaned_up`: the entries that setup's clean-up of a stopped run removes
  // first, as its dry run tells them; setup then finds none of them. `kept`,
  // where given, keeps what the files' bytes told from check to check.
  DataFilesCheck(common::FileSystem& fs, const common::InterruptFlag& interrupts,
                 Findings& findings, std::vector<std::string> cleaned_up,
                 KeptFileFacts* kept = nullptr)
      : fs_(fs),
        interrupts_(interrupts),
        findings_(findings),
        cleaned_up_(std::move(cleaned_up)),
        kept_(kept) {}

  // Adds the findings of every step. `record` is the record the board uses
  // (that of ZIBBA.SYS, where `have_record`), `compiled` the one setup will
  // store. Interrupted when an interrupt came.
  common::Outcome Run(const setup::SystemRecord& record, const setup::SystemRecord& compiled,
                      bool have_record);

 private:
  struct Keeping;

  BoardFile& FileOf(const setup::PlannedFile& planned);
  void CheckMadeStep(const setup::StepPlan& plan);
  void CheckKeptStep(const setup::StepPlan& plan, const setup::SystemRecord& record,
                     const setup::SystemRecord& compiled, bool have_record);
  Keeping KeepingOf(const setup::StepPlan& plan, const setup::SystemRecord& record,
                    bool have_record);
  static std::optional<std::uint64_t> SizeOf(BoardFile& file);
  void CheckMadeAnew(BoardFile& data, const std::string& index);
  std::optional<bool> OnlyCtrlZ(common::File& file);
  void CheckSize(BoardFile& file, std::uint64_t stored, std::uint64_t compiled, bool have_record,
                 const std::string& keep, const std::string& lose);
  void Check2a(BoardFile& index);

  common::FileSystem& fs_;
  const common::InterruptFlag& interrupts_;
  Findings& findings_;
  std::vector<std::string> cleaned_up_;
  KeptFileFacts* kept_;
  // Each data file, in the table's order, as setup will find it.
  std::vector<BoardFile> files_;
  bool interrupted_ = false;
};

}  // namespace vok_config
