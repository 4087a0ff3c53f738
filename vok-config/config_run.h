// One run of vok-config: `vok-config [-C DIR] check|dump|list`. The front
// door (common/program_main.h) reads the command line and enters the
// directory; the run shares the board's lock with other readers and carries
// out the command.
#pragma once

#include <string>
#include <vector>

#include "common/program_main.h"
#include "common/run_context.h"

namespace vok_config {

// vok-config as its front door runs it: its command, --help and the run.
// The run returns 0, 1 (errors found, or fields that no startup file can
// give), 2 when it cannot run at all, or common::kInterrupted.
common::Program ConfigProgram();

// Enters the directory that -C names; "" when it did, else why it cannot.
using EnterDirectory = std::string (*)(const std::string& path);

// The command line read and carried out, with standard output taken as
// whole: returns the exit code.
int Run(const common::RunContext& context, const std::vector<std::string>& args,
        EnterDirectory enter);

// `vok-config dump`: the startup file on standard output, each field that
// it cannot give on standard error.
int DumpBoard(const common::RunContext& context);

}  // namespace vok_config
