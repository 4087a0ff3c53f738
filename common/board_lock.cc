#include "common/board_lock.h"

namespace common {

bool LockBoard(const RunContext& context, LockMode mode) {
  const LockStatus status = context.fs.LockDirectory(
      mode, context.interrupts, [&context] { Print(context.status, kWaitingLine); });
  return status != LockStatus::kInterrupted;
}

}  // namespace common
