/*
 * Writes an outcome's text to the console, then returns an outcome for the caller to pass on.
 */
#include "common/outcome_said.h"

#include <string>

namespace common {

Outcome SayOutcome(Console& console, const Outcome& outcome, std::string_view unlisted) {
  if (outcome.IsUnlisted()) {
    console.Write(unlisted.data(), unlisted.size());
  } else if (!outcome.Message().empty()) {
    console.Write(outcome.Message());
  }
  return outcome;
}

Outcome SaidNow(Console& console, const Outcome& outcome) {
  if (!outcome.IsFailed() || outcome.Message().empty()) return outcome;
  console.Write(outcome.Message());
  // Keeps the exit code but not the cause; the empty message stops SayOutcome repeating it.
  return Outcome::Failed(std::string(), outcome.ExitCode());
}

}  // namespace common
