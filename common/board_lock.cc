/*
 * Polls for the directory's lock instead of blocking on it, so that an interrupt can end the wait.
 */
#include "common/board_lock.h"

namespace common {

BoardLock LockBoard(const RunContext& context, LockMode mode) {
  BoardLock board;
  bool announced = false;
  for (;;) {
    LockTry attempt = context.directory.TryLockDirectory(mode);
    if (attempt.result != LockTry::kBusy) {
      board.lock = std::move(attempt.lock);
      return board;
    }
    if (!announced) {
      announced = true;
      context.status.Write(kWaitingLine);
    }
    // Looked at only after a busy try: a free lock is taken even with an interrupt pending.
    if (context.interrupts.Pending() != 0) {
      board.interrupted = true;
      return board;
    }
    context.directory.WaitBeforeRetry(kLockRetry);
  }
}

}  // namespace common
