// One run of `setup`: the system file opened or made, the record built from
// the carried words, the defaults and the startup file, written back, and the
// missing data files pre-allocated.
//
// An interrupt is acted on only where it leaves every file whole: before the
// system file is written, right after it is closed, and during the making of
// a data file, whose step then removes the files it made (they hold nothing
// but fill bytes), so that the next run makes them whole. What a kill or a
// power cut leaves, the next run cleans up first (recovery.h).
#pragma once

#include <string>

#include "common/console.h"
#include "common/file_system.h"
#include "common/outcome.h"
#include "common/program_main.h"
#include "common/run_context.h"

namespace setup {

// What --help says of setup, and the name the operator types.
std::string AboutText();
inline constexpr common::ProgramText kProgramText{"vok-setup", "usage: vok-setup [-C DIR]\n",
                                                  AboutText};

// Runs `setup` in the context's directory. Its outcome: ok; failed when the
// system file cannot be opened, made, read or written, the startup file is
// there but cannot be read, or a data file could not be made whole
// ("Creation error!", "Disk full!"); unlisted when the directory cannot be listed;
// interrupted when an interrupt stopped it. Each is said on standard output.
common::Outcome Run(const common::RunContext& context);
// A run that nothing interrupts and whose standard error nobody reads: its
// exit code.
int Run(common::FileSystem& fs, common::Console& console);

}  // namespace setup
