// What one call at the file-system door answers besides its value: done, or
// what failed, on which name, and the system's error. Every call of the
// directory and of its files gives one (directory.h); a run's outcome holds
// the one that made it fail as its cause (outcome.h), and the line on
// standard error that tells the operator why is made from it (io_cause.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace common {

// A call of the file system that failed: the operation ("read", "write",
// "sync", "close", "open", "create", "remove", "rename", "list", "seek",
// "size", "lock", "enter"), the name or entry it was made on ("." for the
// directory itself), and the system's error number as errno gives it
// (Windows's own codes are turned into errno's), 0 where the system gave none
// (a write that the disk took only in part, an entry that is no regular
// file). On Windows `code` is the system's own error code (GetLastError), 0
// elsewhere.
struct IoFault {
  std::string operation;
  std::string name;
  int error = 0;
  std::uint32_t code = 0;

  bool operator==(const IoFault&) const = default;
};

// Done, or the call's failure.
class IoStatus {
 public:
  IoStatus() = default;
  static IoStatus Ok() { return {}; }
  static IoStatus Failed(IoFault fault) { return IoStatus(std::move(fault)); }

  bool IsOk() const { return !fault_; }
  // What failed; none when the call was done.
  const std::optional<IoFault>& Fault() const { return fault_; }

  bool operator==(const IoStatus&) const = default;

 private:
  explicit IoStatus(IoFault fault) : fault_(std::move(fault)) {}

  std::optional<IoFault> fault_;
};

}  // namespace common
