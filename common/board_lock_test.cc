#include "common/board_lock.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace common {
namespace {

using testing_support::MemFileSystem;
using testing_support::StringConsole;
using testing_support::TestInterrupts;

// An interrupt that comes once the lock has been tried this often.
class InterruptAfterTries final : public InterruptFlag {
 public:
  InterruptAfterTries(const MemFileSystem& fs, int tries) : os_(fs), tries_(tries) {}
  int Pending() const override { return os_.lock_tries >= tries_ ? SIGINT : 0; }

 private:
  const MemFileSystem& os_;
  int tries_;
};

// The waiting rule: try; while another run holds the lock, say so once, look
// at the interrupt flag, and try again every kLockRetry.
TEST(LockBoardTest, WaitingRule) {
  struct Case {
    const char* name;
    int busy_tries;
    bool supported;
    int interrupt_after;  // tries; 0: none
    int tries;
    bool interrupted, held;
    const char* said;
  };
  const Case cases[] = {
      {"free", 0, true, 0, 1, false, true, ""},
      {"no locks here", 0, false, 0, 1, false, false, ""},
      {"held for three tries", 3, true, 0, 4, false, true, kWaitingLine},
      {"an interrupt while waiting", 5, true, 2, 2, true, false, kWaitingLine},
      {"an interrupt before the first try finds it busy", 5, true, 1, 1, true, false, kWaitingLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem fs;
    fs.lock_busy_tries = c.busy_tries;
    fs.locks_supported = c.supported;
    StringConsole out, status;
    TestInterrupts none;
    InterruptAfterTries later(fs, c.interrupt_after);
    const InterruptFlag& interrupts =
        c.interrupt_after > 0 ? static_cast<const InterruptFlag&>(later) : none;
    const BoardLock lock = LockBoard({fs, out, status, interrupts}, LockMode::kExclusive);
    EXPECT_EQ(fs.lock_tries, c.tries);
    EXPECT_EQ(lock.interrupted, c.interrupted);
    EXPECT_EQ(lock.lock != nullptr, c.held);
    EXPECT_EQ(status.text, c.said);
    EXPECT_EQ(out.text, "");
    // Between two tries, one pause; none after the last.
    EXPECT_EQ(fs.waited, kLockRetry * (c.tries - 1));
  }
}

}  // namespace
}  // namespace common
