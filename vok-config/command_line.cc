/*
 * Turns the program's arguments into one command and a directory, or into an error text. The
 * shared option parser handles the options and passes the other arguments to a callback, which
 * accepts a single command name. What the parser reports is looked at first, then help and
 * version, then a missing command; only a line that gets past all of these is marked ok.
 */
#include "vok-config/command_line.h"

#include "common/program_options.h"

namespace vok_config {

const char kHelp[] =
    "usage: vok-config [-C DIR] check|dump|list\n"
    "\n"
    "Checks a Vok board in the current directory without changing it, or turns\n"
    "its ZIBBA.SYS back into a startup file.\n"
    "\n"
    "commands:\n"
    "  check    reports each line of VOK.SET that vok-setup would report, what\n"
    "           vok-setup takes but was likely not meant, and data files whose\n"
    "           size is not the one that ZIBBA.SYS asks for; exit 0 without\n"
    "           errors, 1 with\n"
    "  dump     prints a startup file that vok-setup compiles back into the same\n"
    "           ZIBBA.SYS; exit 1 when a field of it cannot be written\n"
    "  list     prints the dates and times that vok-idxconv would list after\n"
    "           converting ZIBBA.IDX, and on standard error how many records are in\n"
    "           each layout; converts nothing\n"
    "\n"
    "options:\n"
    "  -C DIR, --directory=DIR   work in DIR instead of the current directory\n"
    "  -h, --help                show this text\n"
    "  --version                 show the version\n";

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  bool have_command = false;
  common::ProgramOptions options;
  const std::string error =
      common::ParseProgramOptions(args, options, [&](const std::string& arg) -> std::string {
        // Tested before the name is, so a second word is reported as one command too many even
        // when it is also unknown.
        if (have_command) return "one command only: " + arg;
        if (arg != "check" && arg != "dump" && arg != "list") return "unknown command " + arg;
        have_command = true;
        parsed.line.command = arg == "check"  ? Command::kCheck
                              : arg == "dump" ? Command::kDump
                                              : Command::kList;
        return "";
      });
  parsed.line.directory = options.directory;
  if (!error.empty()) {
    parsed.error = error;
    return parsed;
  }
  // Help and version need no command and override one: "check --help" has set kCheck by now and
  // ends as kHelp. With both options given, help wins.
  if (options.help || options.version) {
    parsed.line.command = options.help ? Command::kHelp : Command::kVersion;
  } else if (!have_command) {
    parsed.error = "no command given";
    return parsed;
  }
  parsed.ok = true;
  return parsed;
}

}  // namespace vok_config
