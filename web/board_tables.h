// What the page shows as tables: the record that setup would write for the
// board (each setting with its value, its default and where the value came
// from), its topics and events, and the data files with the sizes that the
// record gives them. One JSON object on standard output; texts are the
// record's bytes, each as the character of the same number (the page shows
// them in the board's code page).
#pragma once

#include "common/outcome.h"
#include "common/run_context.h"

namespace web {

// Always done.
common::Outcome PrintBoardTables(const common::RunContext& context);

}  // namespace web
