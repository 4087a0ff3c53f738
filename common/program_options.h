// The options that every program of the tool set takes, read one way:
// -h or --help, --version, and -C DIR or --directory=DIR; "--" ends them.
// A program may take flags of its own besides (setup's -n, --dry-run). A
// long option may be shortened to any prefix that no other shares; short
// options bundle as getopt bundles them ("-nC DIR", "-nCDIR").
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common {

// A flag of one program: a short and a long name, and its line in --help.
// A flag with choices takes one of them as its value ("--format=json" or
// "--format json"); such a flag may have no short name.
struct ProgramFlag {
  const char* short_name;                     // "-n", or null
  const char* long_name;                      // "--dry-run"
  const char* help;                           // "show what a run would do, and do nothing"
  std::span<const char* const> choices = {};  // empty: the flag takes no value
};

struct ProgramOptions {
  bool help = false;
  bool version = false;
  std::string directory;  // empty: the current directory
  // The program's own flags given, by their long names, with the value of
  // each that takes one (the last given; "" for the others).
  std::map<std::string, std::string> flags;

  bool Has(const ProgramFlag& flag) const;
  // The value given to the flag; its first choice when none was.
  std::string Value(const ProgramFlag& flag) const;
};

// What a command line gave: its options, or what is wrong with it.
struct ReadOptions {
  ProgramOptions options;
  std::optional<std::string> error;  // none when the command line is right
};

// Takes an argument that is no option: nothing when the program takes it,
// else what is wrong with it.
using OperandReader = std::function<std::optional<std::string>(const std::string& arg)>;

// Reads the arguments after the program's name from left to right; an
// argument that is no option goes to `operand`. --help and --version end the
// reading. `flags` are the program's own.
ReadOptions ParseProgramOptions(const std::vector<std::string>& args,
                                std::span<const ProgramFlag> flags, const OperandReader& operand);

}  // namespace common
