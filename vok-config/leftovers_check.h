// What runs that were killed or cut off from power left on the board: the
// journal of a conversion of idxconv's, the note of a step of setup's and
// the files it names, a ZIBBASYS.NEW, a VOKSET.NEW of vok-config's. Each
// is judged as the next run of the program will judge it, by that
// program's own rules, and reported as what that run will do with it, or
// as what stands in its way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/file_system.h"
#include "common/outcome.h"
#include "setup/recovery.h"
#include "setup/step_note.h"
#include "vok-config/findings.h"

namespace vok_config {

class LeftoversCheck {
 public:
  // `note` and `noted`: setup's note as read, and the file it names as
  // setup judges it.
  LeftoversCheck(common::FileSystem& fs, Findings& findings, const setup::LeftNote& note,
                 const setup::NotedFileFound& noted)
      : fs_(fs), findings_(findings), note_(note), noted_(noted) {}

  // Adds a finding for each leftover.
  void Run(bool system_file_present);

 private:
  void CheckNote();
  void CheckNewSystemFile(bool system_file_present);
  void CheckNewStartupFile();
  void CheckNoteInTheWay(common::EntryKind kind);
  void AddNotSetupsOwn(const std::string& entry, const std::string& what, const std::string& alone,
                       bool system_file_present);
  void CannotRemove(const std::string& name);
  std::optional<std::uint64_t> IndexSize();
  std::string JournalIndexSize(const std::string& journal);

  common::FileSystem& fs_;
  Findings& findings_;
  const setup::LeftNote& note_;
  const setup::NotedFileFound& noted_;
};

}  // namespace vok_config
