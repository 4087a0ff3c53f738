#include "common/program_options.h"

#include <string_view>

#include "common/interrupts.h"
#include "common/os_file_system.h"

namespace common {

namespace {

// The exit code of a command line that cannot be run.
constexpr int kUsageError = 2;

// The long options. Any prefix that no other shares stands for one, as in
// GNU programs: --dir=X is --directory=X, --vers is --version.
constexpr const char* kLongOptions[] = {"--help", "--version", "--directory"};

// The long option that `arg` names, up to any "=": "" when it names none,
// or more than one.
std::string LongOption(const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  std::string found;
  for (const char* option : kLongOptions) {
    if (std::string_view(option).starts_with(name)) {
      if (!found.empty()) return "";
      found = option;
    }
  }
  return found;
}

}  // namespace

std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                const std::function<std::string(const std::string&)>& operand) {
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool is_long = arg.size() > 2 && arg.starts_with("--") && arg[2] != '=';
    // An abbreviation is read as the option it stands for.
    const std::string name = options_done || !is_long ? arg : LongOption(arg);
    const std::size_t equals = arg.find('=');
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "-h" || (name == "--help" && equals == arg.npos))) {
      options.help = true;
      return "";
    } else if (!options_done && name == "--version" && equals == arg.npos) {
      options.version = true;
      return "";
    } else if (!options_done && (arg == "-C" || (name == "--directory" && equals == arg.npos))) {
      // An empty name is no directory: it would leave the run where it is.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return "option " + (arg == "-C" ? arg : name) + " needs a directory";
      }
      options.directory = args[++i];
    } else if (!options_done && name == "--directory") {
      if (equals + 1 == arg.size()) return "option --directory needs a directory";
      options.directory = arg.substr(equals + 1);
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
                       const ProgramText& text, std::string (*enter)(const std::string& path),
                       const std::function<bool()>& output_whole,
                       const std::function<Outcome()>& run) {
  ProgramOptions options;
  const std::string error = ParseProgramOptions(
      args, options, [](const std::string& arg) { return "unexpected argument " + arg; });
  const std::string name = text.name;
  if (!error.empty()) {
    context.status.Write(name + ": " + error + "\n" + text.usage);
    return Outcome::Failed({}, kUsageError);
  }
  if (options.help || options.version) {
    context.out.Write(options.help ? std::string(text.usage) + text.help
                                   : name + " " VOK_VERSION "\n");
    // Help that did not reach its reader is no answer.
    if (output_whole()) return Outcome::Ok();
    context.status.Write(name + ": standard output: write error\n");
    return Outcome::Failed({}, kUsageError);
  }
  if (!options.directory.empty()) {
    if (const std::string why = enter(options.directory); !why.empty()) {
      context.status.Write(name + ": cannot enter the directory " + options.directory + ": " + why +
                           "\n");
      return Outcome::Failed({}, kUsageError);
    }
  }
  return run();
}

int ProgramMain(int argc, char** argv, const ProgramText& text,
                Outcome (*run)(const RunContext& context)) {
  const bool stdout_open = PrepareStandardStreams();
  ProcessInterrupts interrupts;
  OsFileSystem fs;
  StdoutConsole out(interrupts);
  StderrConsole status(interrupts);
  const RunContext context{fs, out, status, interrupts};
  const Outcome outcome = RunCommandLine(
      context, {argv + 1, argv + argc}, text, ChangeDirectory,
      [&out, stdout_open] { return stdout_open && out.Finish(); },
      [&context, run] { return run(context); });
  return EndProcess(outcome, interrupts);
}

}  // namespace common
