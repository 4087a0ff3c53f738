/*
 * Turns a process's arguments into one program run and an exit code. ProgramMain builds the real
 * streams, file system and interrupt flag and hands them to RunCommandLine, which parses, answers
 * help or version, changes directory and calls the program's `run`, in that order. Each step that
 * fails ends the sequence with an Outcome, which ProgramMain passes to EndProcess.
 */
#include "common/program_main.h"

#include <algorithm>
#include <cerrno>

#include "common/interrupts.h"
#include "common/io_cause.h"
#include "common/message_text.h"
#include "common/os_file_system.h"
#include "common/program_options.h"

namespace common {

namespace {

// Also the code for a directory that cannot be entered and for an answer that was not written
// whole.
constexpr int kUsageError = 2;

// The options every program takes; a program's own flags come after -h.
constexpr char kOptionsHelpStart[] =
    "options:\n"
    "  -C DIR, --directory=DIR   work in DIR instead of the current directory\n"
    "  -h, --help                show this text\n";
constexpr char kOptionsHelpEnd[] = "  --version                 show the version\n";
// Where the help text starts in the fixed lines above: "  -C DIR, --directory=DIR" is 25
// characters, and three spaces follow.
constexpr std::size_t kHelpColumn = 28;

std::string OptionsHelp(std::span<const ProgramFlag> flags) {
  std::string help = kOptionsHelpStart;
  for (const ProgramFlag& flag : flags) {
    std::string names = "  ";
    if (flag.short_name != nullptr) names += std::string(flag.short_name) + ", ";
    names += flag.long_name;
    for (std::size_t i = 0; i < flag.choices.size(); ++i) {
      names += (i == 0 ? "=" : "|") + std::string(flag.choices[i]);
    }
    // Pads to the column, but keeps at least one space after longer names: "  -n, --dry-run" grows
    // from 15 to 28 characters, while 30 would become 31.
    names.resize(std::max(kHelpColumn, names.size() + 1), ' ');
    help += names + flag.help + "\n";
  }
  return help + kOptionsHelpEnd;
}

}  // namespace

const char* ToolsVersion() { return VOK_VERSION; }

// An empty result means success, and RunCommandLine tests for just that, so a failure must yield
// some text.
std::string WhyNotEntered(const IoStatus& entered) {
  if (entered.IsOk()) return "";
  switch (entered.Fault()->error) {
    case ENOENT:
      return "no such directory";
    case ENOTDIR:
      return "not a directory";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      return "too many levels of symbolic links";
    case ENAMETOOLONG:
      return "name too long";
    case EIO:
      return "input/output error";
    default:
      return Reason(*entered.Fault());
  }
}

Outcome RunCommandLine(const RunContext& context, const Operands& args, const Program& program,
                       IoStatus (*enter)(const std::string& path),
                       const std::function<bool()>& output_whole) {
  const ProgramText& text = program.text;
  const std::string name = text.name;
  // An answer that did not reach its reader is none: a dump redirected to
  // a full disk would leave an empty startup file.
  const auto answered = [&](const Outcome& outcome) {
    // Asked before the outcome is looked at, because ProgramMain's callback also finishes the
    // output, which an interrupted run needs too. An interrupted outcome is then kept, so that
    // EndProcess can still raise the signal.
    const bool whole = output_whole();
    if (outcome.IsInterrupted() || whole) return outcome;
    context.status.Write(name + ": standard output: write error\n");
    return Outcome::Failed({}, kUsageError);
  };
  // Every way out of a program whose output is its answer asks so.
  const auto end = [&](const Outcome& outcome) {
    return program.output_is_answer ? answered(outcome) : outcome;
  };
  Operands operands;
  ReadOptions read = ParseProgramOptions(
      args, program.flags, [&](const std::string& arg) -> std::optional<std::string> {
        if (program.operand == nullptr) return "unexpected argument " + arg;
        std::optional<std::string> error = program.operand(arg, operands);
        // Added only once accepted, so `operand` sees just the arguments taken before this one.
        if (!error) operands.push_back(arg);
        return error;
      });
  const ProgramOptions& options = read.options;
  // An earlier error is kept, and help or version needs no operands. Parsing stops at the first of
  // these: "--help --bad" prints the help, "--bad --help" is an error.
  if (!read.error && !options.help && !options.version && program.missing != nullptr) {
    read.error = program.missing(operands);
  }
  if (read.error) {
    // The arguments in it are the operator's, whatever bytes they hold.
    context.status.Write(name + ": " + Escaped(*read.error) + "\n" + text.usage);
    return end(Outcome::Failed({}, kUsageError));
  }
  if (options.help || options.version) {
    context.out.Write(options.help ? std::string(text.usage) + "\n" + text.about() + "\n" +
                                         OptionsHelp(program.flags)
                                   : name + " " VOK_VERSION "\n");
    // Not `end`: this text is the answer even where the program's usual output is not.
    return answered(Outcome::Ok());
  }
  if (!options.directory.empty()) {
    if (const std::string why = WhyNotEntered(enter(options.directory)); !why.empty()) {
      context.status.Write(name + ": cannot enter the directory " + Escaped(options.directory) +
                           ": " + why + "\n");
      return end(Outcome::Failed({}, kUsageError));
    }
  }
  return end(program.run(context, operands, options));
}

int ProgramMain(int argc, char** argv, const Program& program) {
  const bool stdout_open = PrepareStandardStreams();
  ProcessInterrupts interrupts;
  OsFileSystem fs;
  StdoutConsole out(interrupts);
  StderrConsole status(interrupts);
  // With `stdout_open` false, Finish is not called and the output counts as not whole.
  const Outcome outcome =
      RunCommandLine({fs, out, status, interrupts}, {argv + 1, argv + argc}, program,
                     ChangeDirectory, [&out, stdout_open] { return stdout_open && out.Finish(); });
  // After an interrupt this may not return, and then the destructors of the objects above do not
  // run.
  return EndProcess(outcome, interrupts);
}

// The null `operand` makes RunCommandLine refuse every operand, so the wrapper can drop the empty
// list.
int ProgramMain(int argc, char** argv, const ProgramText& text,
                Outcome (*run)(const RunContext& context)) {
  return ProgramMain(argc, argv,
                     Program{text, nullptr, nullptr,
                             [run](const RunContext& context, const Operands&,
                                   const ProgramOptions&) { return run(context); }});
}

}  // namespace common
