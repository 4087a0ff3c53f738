/*
 * Writes at most one text for an outcome, none for success or an interrupt, and passes it through.
 */
#include "common/outcome_said.h"

namespace common {

Outcome SayOutcome(Console& console, const Outcome& outcome, std::string_view unlisted) {
  if (outcome.IsUnlisted()) {
    console.Write(unlisted.data(), unlisted.size());
  } else if (!outcome.Message().empty()) {
    console.Write(outcome.Message());
  }
  return outcome;
}

}  // namespace common
