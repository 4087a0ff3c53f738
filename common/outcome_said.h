// The one place that says what a run's outcome means: a directory that
// could not be listed in the program's own words for it, a failure by the
// message it carries.
#pragma once

#include <string_view>

#include "common/console.h"
#include "common/outcome.h"

namespace common {

// Says the outcome on `console`, `unlisted` for a directory that could not
// be listed; returns the outcome.
Outcome SayOutcome(Console& console, const Outcome& outcome, std::string_view unlisted);

// Says a failure's message now, for a run that goes on past the failure;
// returns the failure with nothing left to say, or any other outcome as it is.
Outcome SaidNow(Console& console, const Outcome& outcome);

}  // namespace common
