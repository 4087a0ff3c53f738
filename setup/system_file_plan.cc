/*
 * Maps facts already gathered about the entry to an action, touching no disk itself.
 */
#include "setup/system_file_plan.h"

namespace setup {

SystemFileAction PlanSystemFile(const common::EntryFacts& facts) {
  if (facts.kind == common::EntryKind::kAbsent) return SystemFileAction::kMakeNew;
  // Both must hold: a writable directory still falls through to kStopAt.
  if (facts.kind == common::EntryKind::kFile && facts.writable) {
    return SystemFileAction::kWriteInPlace;
  }
  return SystemFileAction::kStopAt;
}

}  // namespace setup
