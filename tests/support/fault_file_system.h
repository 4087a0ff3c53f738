// A file system that passes every call through to another one and makes a
// chosen operation fail: the Nth of a kind, once or from then on, or a write
// cut short. Or it lets the Nth operation raise an interrupt, as a signal
// that arrives at that moment would.
#pragma once

#include <string>

#include "common/directory.h"
#include "common/directory_wrapper.h"
#include "common/interrupts.h"

namespace testing_support {

// kList: the listing of the directory fails.
enum class Op {
  kAny,
  kList,
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kSync,
  kClose,
  kRemove,
  kRename,
  kLock,
  // A file's size: counted only by a fault of this kind, so that a sweep
  // over every operation keeps its numbering.
  kSize
};

struct Fault {
  Op kind = Op::kAny;
  std::size_t at = 0;        // the Nth operation of the kind fails (from 1); 0: none
  bool forever = false;      // every later operation of the kind fails too
  bool short_write = false;  // a failing write stores half of its bytes and says so
  int interrupt = 0;         // nonzero: the operation succeeds, and this signal is raised
};

// An interrupt flag that a test or a fault sets.
class TestInterrupts final : public common::InterruptFlag {
 public:
  int Pending() const override { return signal; }
  int signal = 0;
};

// A fault that never comes: the file system only counts the operations.
inline constexpr Fault kCountOnly{.at = static_cast<std::size_t>(-1)};

class FaultFileSystem final : public common::DirectoryWrapper {
 public:
  FaultFileSystem(common::Directory& base, Fault fault) : DirectoryWrapper(base), fault_(fault) {}

  common::Opened OpenRead(std::string_view name) override;
  common::Opened OpenReadWrite(std::string_view name) override;
  common::Opened Create(std::string_view name, common::CreateMode mode) override;
  common::Listing List() override;
  common::IoStatus Remove(std::string_view name) override;
  common::IoStatus Rename(std::string_view from, std::string_view to) override;
  // A failing directory sync counts as a kSync of ".".
  common::IoStatus SyncDirectory() override;
  // A failing lock is one that the directory does not offer.
  common::LockTry TryLockDirectory(common::LockMode mode) override;

  // Counts an operation; true when it is to fail.
  bool Hit(Op kind, std::string_view name);
  bool CountsSizes() const { return fault_.kind == Op::kSize; }

  std::size_t Injected() const { return injected_; }
  // The operations of the fault's kind counted so far.
  std::size_t Seen() const { return seen_; }
  // Set: every removal fails as well.
  bool removals_fail = false;
  // Set by a fault that raises an interrupt.
  const common::InterruptFlag& Interrupts() const { return interrupts_; }
  // The file name of the first operation that failed, and its kind.
  const std::string& FirstTarget() const { return first_target_; }
  Op FirstKind() const { return first_kind_; }

 private:
  // The file, when one was opened, passed through this file system.
  common::Opened Wrap(std::string_view name, common::Opened opened);

  Fault fault_;
  std::size_t seen_ = 0;
  std::size_t injected_ = 0;
  std::string first_target_;
  Op first_kind_ = Op::kAny;
  TestInterrupts interrupts_;
};

}  // namespace testing_support
