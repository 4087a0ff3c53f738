// The options that every program of the tool set takes, read one way:
// -h or --help, --version, and -C DIR or --directory=DIR; "--" ends them.
// A long option may be shortened to any prefix that no other shares.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace common {

struct ProgramOptions {
  bool help = false;
  bool version = false;
  std::string directory;  // empty: the current directory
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
// reading.
ReadOptions ParseProgramOptions(const std::vector<std::string>& args, const OperandReader& operand);

}  // namespace common
