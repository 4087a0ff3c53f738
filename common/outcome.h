// How a step of a run, or a whole run, ended: done; stopped for an interrupt;
// stopped because the directory could not be listed; or failed, with what to
// say. Outcomes are returned, never thrown and never kept for a caller to
// ask about later: a run is a sequence of steps, each returning its outcome,
// and one place says what it means and turns it into the exit code. The
// file system's calls answer in statuses of their own (io_status.h); an
// outcome that a failed call made holds that status as its cause.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "common/io_status.h"

namespace common {

class Outcome {
 public:
  static Outcome Ok() { return Outcome(Kind::kOk, {}, 0); }
  // An interrupt came, and the run stopped at a point that leaves every file
  // whole. The process then ends by that signal (EndProcess).
  static Outcome Interrupted() { return Outcome(Kind::kInterrupted, {}, 1); }
  // The directory could not be listed when the run took its one listing
  // (file_system.h): nothing is known of its files, and nothing is done.
  static Outcome Unlisted() { return Outcome(Kind::kUnlisted, {}, 1); }
  static Outcome Unlisted(IoStatus cause) { return Outcome(Kind::kUnlisted, std::move(cause)); }
  // A failure. `message` is what the run says of it on standard output,
  // through outcome_said.h, once; empty when the failure has nothing to say
  // there (what standard error explains is written where it is found).
  // `exit_code` is the process's code for it.
  static Outcome Failed(std::string message = {}, int exit_code = 1) {
    return Outcome(Kind::kFailed, std::move(message), exit_code);
  }
  // The status of a call of the file system as a step's outcome: done, or
  // failed by it, which says nothing itself: the step that made the call
  // says what it means.
  static Outcome Of(IoStatus status) {
    return status.IsOk() ? Ok() : Outcome(Kind::kFailed, std::move(status));
  }
  // A failure with its message, made by the call that failed (`cause`).
  static Outcome Failed(std::string message, IoStatus cause, int exit_code = 1) {
    Outcome failed(Kind::kFailed, std::move(message), exit_code);
    failed.cause_ = std::move(cause);
    return failed;
  }

  bool IsOk() const { return kind_ == Kind::kOk; }
  bool IsInterrupted() const { return kind_ == Kind::kInterrupted; }
  bool IsUnlisted() const { return kind_ == Kind::kUnlisted; }
  bool IsFailed() const { return kind_ == Kind::kFailed; }
  const std::string& Message() const { return message_; }
  // What failed at the file system, where the outcome came from there.
  const std::optional<IoFault>& Cause() const { return cause_.Fault(); }
  // The same as the call's status: done where no call failed.
  const IoStatus& CauseStatus() const { return cause_; }
  // 0 when done, else the failure's code (1 for an unlisted directory). An
  // interrupted run ends by its signal; 1 is its code where there is none.
  int ExitCode() const { return exit_code_; }

 private:
  enum class Kind { kOk, kInterrupted, kUnlisted, kFailed };
  Outcome(Kind kind, std::string message, int exit_code)
      : kind_(kind), message_(std::move(message)), exit_code_(exit_code) {}
  Outcome(Kind kind, IoStatus cause) : kind_(kind), exit_code_(1), cause_(std::move(cause)) {}

  Kind kind_;
  std::string message_;
  int exit_code_;
  IoStatus cause_;
};

}  // namespace common
