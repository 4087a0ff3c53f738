#include "vok-config/command_line.h"

namespace vok_config {

const char kHelp[] =
    "usage: vok-config [-C DIR] check|dump\n"
    "\n"
    "Checks a Vok board in the current directory without changing it, or turns\n"
    "its ZIBBA.SYS back into a startup file.\n"
    "\n"
    "commands:\n"
    "  check    reports each line of VOK.SET that setup would report, what setup\n"
    "           takes but was likely not meant, and data files whose size is not\n"
    "           the one that ZIBBA.SYS asks for; exit 0 without errors, 1 with\n"
    "  dump     prints a startup file that setup compiles back into the same\n"
    "           ZIBBA.SYS; exit 1 when a field of it cannot be written\n"
    "\n"
    "options:\n"
    "  -C DIR, --directory=DIR   work in DIR instead of the current directory\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  bool have_command = false;
  bool options_done = false;
  const auto fail = [&parsed](const std::string& error) {
    parsed.ok = false;
    parsed.error = error;
    return parsed;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      parsed.ok = true;
      parsed.line.command = Command::kHelp;
      return parsed;
    } else if (!options_done && arg == "--version") {
      parsed.ok = true;
      parsed.line.command = Command::kVersion;
      return parsed;
    } else if (!options_done && (arg == "-C" || arg == "--directory")) {
      // An empty name is no directory: it would leave the run where it is.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return fail("option " + arg + " needs a directory");
      }
      parsed.line.directory = args[++i];
    } else if (!options_done && arg.starts_with("--directory=")) {
      if (arg.size() == 12) return fail("option --directory needs a directory");
      parsed.line.directory = arg.substr(12);
    } else if (!options_done && arg.starts_with("-C")) {
      parsed.line.directory = arg.substr(2);
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else if (have_command) {
      return fail("one command only: " + arg);
    } else if (arg == "check" || arg == "dump") {
      have_command = true;
      parsed.line.command = arg == "check" ? Command::kCheck : Command::kDump;
    } else {
      return fail("unknown command " + arg);
    }
  }
  if (!have_command) return fail("no command given");
  parsed.ok = true;
  return parsed;
}

}  // namespace vok_config
