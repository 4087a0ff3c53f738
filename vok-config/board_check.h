// `vok-config check`: the startup file as `setup` reads it, the system file
// against what the startup file compiles to, and the data files against the
// sizes that the record asks for. Reads every file and changes none.
#pragma once

#include <vector>

#include "common/outcome.h"
#include "common/run_context.h"
#include "vok-config/findings.h"
#include "vok-config/kept_file_facts.h"
#include "vok-config/startup_recheck.h"

namespace vok_config {

// Prints the findings on standard output as they are found, so that the
// check's memory stays the same whatever the size of the board's files: ok
// without errors, failed (exit code 1) with; unlisted, with nothing printed;
// interrupted, with the findings up to where it stopped.
common::Outcome CheckBoard(const common::RunContext& context);

// The same check, each finding to `sink` as it is found.
common::Outcome CheckBoardFindings(const common::RunContext& context, FindingSink& sink);

// The same check, with the findings as records in `found`: whole when the
// outcome is ok or failed.
common::Outcome CheckBoardFindings(const common::RunContext& context, std::vector<Finding>* found);

// The same check, with what the data files' bytes told kept in `kept`.
common::Outcome CheckBoardFindings(const common::RunContext& context, KeptFileFacts& kept,
                                   std::vector<Finding>* found);

// The same check, with the startup file's lines read through `recheck`,
// which keeps their findings (before all others, in order); `found` gets
// the others. Where the startup file cannot be read whole, `recheck` keeps
// none, and `found` gets all.
common::Outcome CheckBoardFindings(const common::RunContext& context, StartupRecheck& recheck,
                                   std::vector<Finding>* found);

}  // namespace vok_config
