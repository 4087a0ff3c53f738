// The board's table of names (common/board_names.h) as the page reads it:
// one JSON object on standard output, a member for each name with what the
// file is, which run makes it, how much a twin of it matters, and the
// entries of the board handed in that the name matches, in the order that
// the programs take them: the first is the one they work on, any other a
// twin.
#pragma once

#include "common/outcome.h"
#include "common/run_context.h"

namespace web {

// Done, or unlisted when the board cannot be listed.
common::Outcome PrintBoardNames(const common::RunContext& context);

}  // namespace web
