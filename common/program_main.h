// The front door of every program of the tool set: the process's streams,
// interrupts and file system made ready, the command line read (--help,
// --version, -C DIR, and the program's own operands), the directory entered,
// the program run, and the process ended by its outcome's exit code or the
// interrupt.
// Nothing is touched before the command line has been read whole.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/io_status.h"
#include "common/outcome.h"
#include "common/program_options.h"
#include "common/run_context.h"

namespace common {

// What a program says of itself.
struct ProgramText {
  const char* name;   // as the operator types it: "vok-setup"
  const char* usage;  // "usage: vok-setup [-C DIR]\n"
  // What --help says between the usage and the options, which every
  // program lists alike.
  std::string (*about)();
};

using Operands = std::vector<std::string>;

// A program as its front door runs it.
struct Program {
  ProgramText text;
  // Takes an argument that is no option, after the ones taken before it:
  // nothing when the program takes it too, else what is wrong. Null: the
  // program takes none.
  std::optional<std::string> (*operand)(const std::string& arg, const Operands& taken) = nullptr;
  // What the operands lack for a run, when the command line asks for no
  // --help or --version; nothing when they lack nothing. Null: nothing.
  std::optional<std::string> (*missing)(const Operands& operands) = nullptr;
  // The run in the directory, and how it ended; `options` holds the
  // program's own flags that were given.
  std::function<Outcome(const RunContext& context, const Operands& operands,
                        const ProgramOptions& options)>
      run;
  // The standard output is the program's answer: when it does not all reach
  // its reader, the exit code is 2, and standard error says so.
  bool output_is_answer = false;
  // The program's own flags, listed in --help after -h.
  std::span<const ProgramFlag> flags = {};
};

// The tool set's version, as --version gives it: "1.0.0".
const char* ToolsVersion();

// Prints --help or --version (exit 0), refuses a wrong command line (what is
// wrong and the usage on standard error, exit 2), enters the directory -C
// names (exit 2, and why in words, when `enter` fails), and otherwise returns what
// the run returns. Help, a version, or the run of a program whose output is
// its answer, that standard output did not take whole (`output_whole`
// tells) fails with exit code 2 and a line on standard error.
Outcome RunCommandLine(const RunContext& context, const Operands& args, const Program& program,
                       IoStatus (*enter)(const std::string& path),
                       const std::function<bool()>& output_whole);

// Why a directory cannot be entered, in words: "no such directory", "not a
// directory", "permission denied", "too many levels of symbolic links",
// "name too long", "input/output error", or the system's own message.
std::string WhyNotEntered(const IoStatus& entered);

// The whole `main` of a program.
int ProgramMain(int argc, char** argv, const Program& program);
// The same for a program that takes no operands and no flags of its own.
int ProgramMain(int argc, char** argv, const ProgramText& text,
                Outcome (*run)(const RunContext& context));

}  // namespace common
