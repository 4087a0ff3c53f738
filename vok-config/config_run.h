// One run of vok-config: the command line read, the directory entered, the
// board's lock shared with other readers, and the command carried out.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"
#include "common/run_context.h"

namespace vok_config {

// Enters the directory that -C names; "" when it did, else why it cannot.
using EnterDirectory = std::string (*)(const std::string& path);

// Returns the outcome, said on standard error: ok; failed with exit code 1
// (errors found, or fields that no startup file can give) or 2 (it cannot
// run at all); unlisted (exit code 1) when the directory cannot be listed;
// interrupted.
common::Outcome Run(const common::RunContext& context, const std::vector<std::string>& args,
                    EnterDirectory enter);

// The outcome once standard output is closed: `outcome`, or a failure with
// exit code 2 and a line on standard error when the output did not all
// reach its reader.
common::Outcome EndOfOutput(const common::Outcome& outcome, bool output_whole,
                            common::Console& status);

// `vok-config dump`: the startup file on standard output, each field that
// it cannot give on standard error.
common::Outcome DumpBoard(const common::RunContext& context);

// Says on standard error what the outcome of a command means, once, and
// returns it.
common::Outcome Said(common::Console& status, const common::Outcome& outcome);

// A command that cannot run at all, and what it says: "vok-config: " and
// the message.
common::Outcome CannotRun(const std::string& message);

}  // namespace vok_config
