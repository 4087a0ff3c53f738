// What a setup run will do on the board, as setup's own dry run foretells
// it (setup_run.h), judged: the call at which the run would fail for what
// the disk and the directory allow (a directory that takes no new file, no
// entry (inode) left, the run's file-size limit, no space), with the fix,
// in check's own words. The dry run records each change and each failure as
// a value; where it fails for lack of room, a second dry run with room
// without limit tells how much the run takes. check makes no model of its
// own of what setup writes: where the dry run fails and no finding of
// check's says why, check still fails, as setup will.
#pragma once

#include <string>
#include <vector>

#include "common/directory.h"
#include "common/interrupts.h"
#include "common/outcome.h"
#include "setup/setup_run.h"
#include "setup/system_record.h"
#include "vok-config/findings.h"

namespace vok_config {

class SetupRunCheck {
 public:
  SetupRunCheck(common::Directory& directory, const common::InterruptFlag& interrupts)
      : directory_(directory), interrupts_(interrupts) {}

  // Runs setup's dry run over the record `compiled` that the startup file
  // gives, and over `listing`, the one that check took of the directory.
  // Interrupted when an interrupt came.
  common::Outcome Foresee(const setup::SystemRecord& compiled,
                          const std::vector<std::string>& listing);
  // The entries that setup's clean-up of a stopped run removes before it
  // changes anything else.
  std::vector<std::string> CleanedUp() const;
  // An error for the call at which the run fails for what the disk allows;
  // where the run fails and `findings` hold no error, one that says so.
  void Judge(Findings& findings);

 private:
  // Judges a failed call of the dry run; false where it is none of those
  // that the disk and the directory decide.
  bool JudgeFailure(const common::DryRunFailure& failure, Findings& findings);
  // The dry run again with room without limit, for what the run takes.
  const setup::Foreseen& Unbounded();

  common::Directory& directory_;
  const common::InterruptFlag& interrupts_;
  setup::SystemRecord compiled_{};
  std::vector<std::string> listing_;
  bool foreseen_ = false;
  setup::Foreseen run_;
  bool unbounded_ = false;
  setup::Foreseen unbounded_run_;
};

}  // namespace vok_config
