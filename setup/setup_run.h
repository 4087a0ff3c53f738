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
#include <string_view>

#include "common/console.h"
#include "common/dry_run_file_system.h"
#include "common/file_system.h"
#include "common/interrupts.h"
#include "common/outcome.h"
#include "common/program_main.h"
#include "common/run_context.h"
#include "setup/system_record.h"

namespace setup {

// What --help says of setup, and the name the operator types.
std::string AboutText();
inline constexpr common::ProgramText kProgramText{"vok-setup", "usage: vok-setup [-n] [-C DIR]\n",
                                                  AboutText};
inline constexpr common::ProgramFlag kDryRunFlag{"-n", "--dry-run",
                                                 "show what a run would do, and change nothing"};

// What setup says on standard output where the system file cannot be made
// (after " * File \"ZIBBA.SYS\" doesn't exist, making a new one") or the
// record cannot be written into it; the lines end in CR LF.
inline constexpr std::string_view kCantCreateSystemFile = " * Can't create it!";
std::string CantWriteSystemFile();

// The program as its front door runs it: a run, or with -n a dry run.
common::Program SetupProgram();

// Runs `setup` in the context's directory. Its outcome: ok; failed when the
// system file cannot be opened, made, read or written, the startup file is
// there but cannot be read, or a data file could not be made whole
// ("Creation error!", "Disk full!"); unlisted when the directory cannot be listed;
// interrupted when an interrupt stopped it. Each is said on standard output.
common::Outcome Run(const common::RunContext& context);
// The same run through a file system that changes nothing
// (dry_run_file_system.h), under the directory's lock shared, as a reader
// takes it: standard output is what the run would print, the outcome the
// one it would have; standard error tells the run's changes to the files,
// a line each, in the order the run would make them.
common::Outcome DryRun(const common::RunContext& context);
// What a dry run of setup foretells, for a program that judges the board
// (check): the record of the run's changes and of the calls that would fail
// (dry_run_file_system.h), its standard output and its outcome.
struct Foreseen {
  common::DryRunRecord record;
  std::string output;
  common::Outcome outcome = common::Outcome::Ok();
};
// The dry run over `directory`, without the directory's lock (the caller
// holds what it needs). `compiled`, where given, is the record that the
// startup file compiles to over the system file's: the run takes it, and
// reads no startup file (its lines are then not on the output).
Foreseen ForeseeRun(common::Directory& directory, const common::InterruptFlag& interrupts,
                    const SystemRecord* compiled = nullptr);

// A run that nothing interrupts and whose standard error nobody reads: its
// exit code.
int Run(common::Directory& fs, common::Console& console);

}  // namespace setup
