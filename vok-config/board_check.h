// `vok-config check`: the startup file as `setup` reads it, the system file
// against what the startup file compiles to, and the data files against the
// sizes that the record asks for. Reads every file and changes none.
#pragma once

#include "common/run_context.h"

namespace vok_config {

// Prints the findings on standard output. Returns 0 without errors, 1 with.
int CheckBoard(const common::RunContext& context);

}  // namespace vok_config
