// One run of vok-config: the command line read, the directory entered, the
// board's lock shared with other readers, and the command carried out.
#pragma once

#include <string>
#include <vector>

#include "common/run_context.h"

namespace vok_config {

// Enters the directory that -C names; "" when it did, else why it cannot.
using EnterDirectory = std::string (*)(const std::string& path);

// Returns the exit code: 0, 1 (errors found, or fields that no startup file
// can give), 2 when it cannot run at all, or common::kInterrupted.
int Run(const common::RunContext& context, const std::vector<std::string>& args,
        EnterDirectory enter);

// The exit code once standard output is closed: `code`, or 2 with a line on
// standard error when the output did not all reach its reader.
int EndOfOutput(int code, bool output_whole, common::Console& status);

// `vok-config dump`: the startup file on standard output, each field that
// it cannot give on standard error.
int DumpBoard(const common::RunContext& context);

}  // namespace vok_config
