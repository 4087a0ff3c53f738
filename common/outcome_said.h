// The one place that says what a run's outcome means: a directory that
// could not be listed in the program's own words for it, a failure by the
// message it carries (empty where it was said where it happened).
#pragma once

#include <string_view>

#include "common/console.h"
#include "common/outcome.h"

namespace common {

// Says the outcome on `console`, `unlisted` for a directory that could not
// be listed; returns the outcome.
Outcome SayOutcome(Console& console, const Outcome& outcome, std::string_view unlisted);

}  // namespace common
