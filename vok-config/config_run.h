// One run of vok-config: `vok-config [-C DIR] check|dump|format|list|lsp`. The front
// door (common/program_main.h) reads the command line and enters the
// directory; the run shares the board's lock with other readers and carries
// out the command.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.h"
#include "common/program_main.h"
#include "common/run_context.h"
#include "vok-config/findings_json.h"

namespace vok_config {

// A command of vok-config: its name, its lines in --help (without their
// indent), and its run under the directory's shared lock.
struct Command {
  const char* name;
  std::string (*help)();
  common::Outcome (*run)(const common::RunContext& context);
  // The run takes the directory's lock as a reader, for as long as it runs.
  bool shares_lock;
};

// The commands, in the order --help lists them; the page's module calls
// them by name as well.
std::span<const Command> Commands();
// The command of that name; null when there is none.
const Command* CommandNamed(std::string_view name);

// vok-config as its front door runs it: its command, --help and the run,
// whose outcome is said on standard error (see Run).
common::Program ConfigProgram();

// Enters the directory that -C names: done, or why it cannot.
using EnterDirectory = common::IoStatus (*)(const std::string& path);

// The command line read and carried out, with standard output taken as
// whole. Returns the outcome, said on standard error: ok; failed with exit
// code 1 (errors found, or fields that no startup file can give) or 2 (it
// cannot run at all); unlisted (exit code 1) when the directory cannot be
// listed; interrupted.
common::Outcome Run(const common::RunContext& context, const std::vector<std::string>& args,
                    EnterDirectory enter);

// `vok-config dump`: the startup file on standard output, each field that
// it cannot give on standard error.
common::Outcome DumpBoard(const common::RunContext& context);

// `check --format=json`: the findings as one JSON document on standard
// output, written as they are found, `directory` named as the board's, and
// the exit code it names.
common::Outcome CheckBoardJson(const common::RunContext& context, const std::string& directory,
                               JsonLayout layout = JsonLayout::kIndented);

// Says on standard error what the outcome of a command means, once, and
// returns it.
common::Outcome Said(common::Console& status, const common::Outcome& outcome);

// A command that cannot run at all, and what it says: "vok-config: " and
// the message; with the call of the file system that failed as its cause,
// said on a line of its own after it.
common::Outcome CannotRun(const std::string& message);
common::Outcome CannotRun(const std::string& message, common::IoStatus cause);

}  // namespace vok_config
