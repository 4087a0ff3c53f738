// The options that every program of the tool set takes, read one way:
// -h or --help, --version, and -C DIR or --directory=DIR; "--" ends them.
// A long option may be shortened to any prefix that no other shares.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "common/run_context.h"

namespace common {

struct ProgramOptions {
  bool help = false;
  bool version = false;
  std::string directory;  // empty: the current directory
};

// Reads the arguments after the program's name from left to right; an
// argument that is no option goes to `operand`, which returns "" when it
// takes it and else what is wrong. --help and --version end the reading.
// Returns "" or what is wrong with the command line.
std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                const std::function<std::string(const std::string&)>& operand);

// What a program says of itself.
struct ProgramText {
  const char* name;   // as the operator types it: "vok-setup"
  const char* usage;  // "usage: vok-setup [-C DIR]\n"
  const char* help;   // the rest of --help, after the usage line
};

// The entry of a program that takes only these options: prints --help or
// --version (exit 0, or 2 when `output_whole` says that standard output did
// not take it all), refuses any other argument (the usage on standard error,
// exit 2), enters the directory -C names (exit 2 when `enter` says why it
// cannot), and otherwise returns what `run` returns. Nothing is touched
// before the command line has been read whole.
Outcome RunCommandLine(const RunContext& context, const std::vector<std::string>& args,
                       const ProgramText& text, std::string (*enter)(const std::string& path),
                       const std::function<bool()>& output_whole,
                       const std::function<Outcome()>& run);

// The whole `main` of such a program: the process's streams, interrupts and
// file system, the command line, `run` in the directory, and the process's
// end by the outcome's exit code or the interrupt.
int ProgramMain(int argc, char** argv, const ProgramText& text,
                Outcome (*run)(const RunContext& context));

}  // namespace common
