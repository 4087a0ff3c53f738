#include "common/program_options.h"

#include "common/interrupts.h"
#include "common/os_file_system.h"

namespace common {

namespace {

// The exit code of a command line that cannot be run.
constexpr int kUsageError = 2;

}  // namespace

std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                const std::function<std::string(const std::string&)>& operand) {
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      options.help = true;
      return "";
    } else if (!options_done && arg == "--version") {
      options.version = true;
      return "";
    } else if (!options_done && (arg == "-C" || arg == "--directory")) {
      // An empty name is no directory: it would leave the run where it is.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return "option " + arg + " needs a directory";
      }
      options.directory = args[++i];
    } else if (!options_done && arg.starts_with("--directory=")) {
      if (arg.size() == 12) return "option --directory needs a directory";
      options.directory = arg.substr(12);
    } else if (!options_done && arg.starts_with("-C")) {
      options.directory = arg.substr(2);
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (std::string error = operand(arg); !error.empty()) {
      return error;
    }
  }
  return "";
}

Outcome RunCommandLine(const RunContext& context, const std::vector<std::string>& args,
                       const ProgramText& text, bool (*enter)(const std::string& path),
                       const std::function<Outcome()>& run) {
  ProgramOptions options;
  const std::string error = ParseProgramOptions(
      args, options, [](const std::string& arg) { return "unexpected argument " + arg; });
  const std::string name = text.name;
  if (!error.empty()) {
    context.status.Write(name + ": " + error + "\n" + text.usage);
    return Outcome::Failed({}, kUsageError);
  }
  if (options.help) {
    context.out.Write(std::string(text.usage) + text.help);
    return Outcome::Ok();
  }
  if (options.version) {
    context.out.Write(name + " " VOK_VERSION "\n");
    return Outcome::Ok();
  }
  if (!options.directory.empty() && !enter(options.directory)) {
    context.status.Write(name + ": cannot enter the directory " + options.directory + "\n");
    return Outcome::Failed({}, kUsageError);
  }
  return run();
}

int ProgramMain(int argc, char** argv, const ProgramText& text,
                Outcome (*run)(const RunContext& context)) {
  PrepareStandardStreams();
  ProcessInterrupts interrupts;
  OsFileSystem fs;
  StdoutConsole out(interrupts);
  StderrConsole status(interrupts);
  const RunContext context{fs, out, status, interrupts};
  const Outcome outcome = RunCommandLine(context, {argv + 1, argv + argc}, text, ChangeDirectory,
                                         [&context, run] { return run(context); });
  return EndProcess(outcome, interrupts);
}

}  // namespace common
