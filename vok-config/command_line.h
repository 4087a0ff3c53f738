// The command line of vok-config: `vok-config [-C DIR] check|dump|list`, with
// --help and --version.
#pragma once

#include <string>
#include <vector>

namespace vok_config {

enum class Command { kCheck, kDump, kList, kHelp, kVersion };

struct CommandLine {
  Command command = Command::kHelp;
  std::string directory;  // empty: the current directory
};

struct ParsedCommandLine {
  bool ok = false;
  CommandLine line;
  std::string error;  // what is wrong, when not ok
};

// The arguments after the program's name. Options may come before or after
// the command; "--" ends the options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The short usage, for standard error after a wrong command line.
inline constexpr char kUsage[] = "usage: vok-config [-C DIR] check|dump|list\n";

// The text of --help.
extern const char kHelp[];

}  // namespace vok_config
