/*
 * Carries out one vok-config command from a fixed table. ConfigProgram hands the front door the
 * callbacks that vet the operands and start the run. RunCommand then refuses flags that do not
 * belong to the command, takes the board's lock in the mode the work needs, and calls the command
 * through its table entry. The outcome goes through Said, which writes it to the status console
 * and returns it for the exit code. CannotRun builds the failures of a command that cannot do its
 * work at all.
 */
#include "vok-config/config_run.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/interrupts.h"
#include "common/io_cause.h"
#include "common/outcome_said.h"
#include "vok-config/board_check.h"
#include "vok-config/board_files.h"
#include "vok-config/findings_json.h"
#include "vok-config/index_listing.h"
#include "vok-config/lsp_run.h"
#include "vok-config/record_dump.h"
#include "vok-config/startup_rewrite.h"

namespace vok_config {

namespace {

using common::Outcome;

// Kept apart from exit code 1, which a command gives when it ran and found errors, so a script can
// tell the two cases apart.
constexpr int kCannotRun = 2;

std::string CheckHelp() {
  return std::string("reports each line of ") + common::kStartupFile +
         " that vok-setup would report, what\n" +
         "vok-setup takes but was likely not meant, and data files whose\n" +
         "size is not the one that " + common::kSystemFile + " asks for; exit 0 without\n" +
         "errors, 1 with; --fix first makes the fixes that are the one\n" + "reading of their line";
}

std::string FormatHelp() {
  return std::string("aligns the values of ") + common::kStartupFile +
         " in columns, changing nothing that\n" +
         "vok-setup reads; --check only says whether it would (exit 1)";
}

// A table entry's run takes the context alone, so the second argument is fixed here to the mode
// that writes the file. For --check, RunCommand calls FormatStartupFile with true itself and does
// not come here.
common::Outcome FormatBoard(const common::RunContext& context) {
  return FormatStartupFile(context, false);
}

std::string DumpHelp() {
  return std::string("prints a startup file that vok-setup compiles back into the same\n") +
         common::kSystemFile + "; exit 1 when a field of it cannot be written";
}

std::string ListHelp() {
  return std::string("prints the dates and times that vok-idxconv would list after\n") +
         "converting " + common::kIndexFile + ", and on standard error how many records are in\n" +
         "each layout; converts nothing";
}

std::string LspHelp() {
  return std::string("a language server for editors (the Language Server Protocol on\n") +
         "standard input and output): check's findings for the board in the\n" +
         "directory of each " + common::kStartupFile +
         " opened, as it is typed; hover, completion,\n" +
         "fixes, formatting, what each line stores and an outline";
}

// The table holds function pointers because the help texts are strings built at run time.
// RunCommand compares against the names check and format, so renaming either entry means changing
// those tests too.
constexpr Command kCommands[] = {
    {"check", CheckHelp, CheckBoard, /*shares_lock=*/true},
    {"dump", DumpHelp, DumpBoard, /*shares_lock=*/true},
    {"format", FormatHelp, FormatBoard, /*shares_lock=*/true},
    {"list", ListHelp, ListIndex, /*shares_lock=*/true},
    {"lsp", LspHelp, RunLanguageServer, /*shares_lock=*/false},
};

// The commands' part of --help: each name, then its lines, indented.
std::string CommandsHelp() {
  constexpr std::size_t kIndent = 11;
  std::string help = "commands:\n";
  for (const Command& command : kCommands) {
    std::string name = std::string("  ") + command.name;
    // Pads to the column where the help text starts: "  list" is 6 characters and gains 5 spaces.
    // A name of nine characters or more would touch its text or be cut.
    name.resize(kIndent, ' ');
    help += name;
    const std::string text = command.help();
    // Stepping past the newline ends the loop after the last line: for "a\nb", at goes 0, 2, 4,
    // and 4 is past the size of 3. The first line skips the indent, as the name already fills that
    // column.
    for (std::size_t at = 0; at <= text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (at != 0) help += std::string(kIndent, ' ');
      help += text.substr(at, end - at) + "\n";
      at = end + 1;
    }
  }
  return help;
}

std::string AboutText() {
  return std::string("Checks a Vok board in the current directory without changing it, turns\n") +
         "its " + common::kSystemFile + " back into a startup file, or fixes and formats its\n" +
         common::kStartupFile + ".\n\n" + CommandsHelp();
}

// The count is tested before the name, so "check bogus" is told that only one command is allowed,
// not that bogus is unknown. Nullopt accepts the operand.
std::optional<std::string> TakeCommand(const std::string& arg, const common::Operands& taken) {
  if (!taken.empty()) return "one command only: " + arg;
  if (CommandNamed(arg) == nullptr) return "unknown command " + arg;
  return std::nullopt;
}

std::optional<std::string> MissingCommand(const common::Operands& operands) {
  if (operands.empty()) return "no command given";
  return std::nullopt;
}

constexpr const char* kFormats[] = {"text", "json"};
constexpr common::ProgramFlag kFlags[] = {
    {nullptr, "--format", "how check prints its findings (text, the default)", kFormats},
    {nullptr, "--fix", "check: first make its mechanical fixes to VOK.SET"},
    {nullptr, "--check", "format: only say whether it would change VOK.SET"},
};
// These bind by position, so reordering kFlags without changing the indexes would make RunCommand
// read the wrong flag.
const common::ProgramFlag& kFormat = kFlags[0];
const common::ProgramFlag& kFix = kFlags[1];
const common::ProgramFlag& kCheckOnly = kFlags[2];

}  // namespace

Outcome CheckBoardJson(const common::RunContext& context, const std::string& directory,
                       JsonLayout layout) {
  JsonFindings json(context.out, directory.empty() ? "." : directory, layout);
  Outcome outcome = CheckBoardFindings(context, json);
  // Finish needs the exit code, so it can only come after the check has ended. Any other outcome,
  // such as an interrupt, leaves the document unfinished.
  if (outcome.IsOk() || outcome.IsFailed()) json.Finish(outcome.ExitCode());
  return outcome;
}

namespace {

Outcome RunCommand(const common::RunContext& context, const common::Operands& operands,
                   const common::ProgramOptions& options) {
  // The dereference relies on TakeCommand and MissingCommand having refused unknown names and an
  // empty command line before the run starts.
  const Command& command = *CommandNamed(operands.front());
  const std::string_view name = command.name;
  const bool json = options.Value(kFormat) == "json";
  if (json && name != "check") return CannotRun("--format=json is for check alone");
  const bool fix = options.Has(kFix);
  if (fix && name != "check") return CannotRun("--fix is for check alone");
  const bool check_only = options.Has(kCheckOnly);
  if (check_only && name != "format") return CannotRun("--check is for format alone");
  // The language server checks each board as the editor asks, and each
  // check then reads it as it is.
  if (!command.shares_lock) return command.run(context);
  // Readers share the lock: they wait only for a run that changes the board.
  // A run that writes VOK.SET holds it alone, as setup does.
  const bool writes = fix || (name == "format" && !check_only);
  // Held until this function returns, so no other run that takes the lock can change the board
  // between the fixes of --fix and the check that follows them. With --check, format only reads,
  // and the shared mode is enough.
  const common::BoardLock lock =
      common::LockBoard(context, writes ? common::LockMode::kExclusive : common::LockMode::kShared);
  if (lock.interrupted) return Outcome::Interrupted();
  if (check_only) return FormatStartupFile(context, true);
  if (fix) {
    // What is left is check's, printed as it prints it.
    if (Outcome fixed = FixStartupFile(context); !fixed.IsOk()) return fixed;
  }
  if (json) return CheckBoardJson(context, options.directory);
  return command.run(context);
}

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* CommandNamed(std::string_view name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

common::Program ConfigProgram() {
  return {{"vok-config", "usage: vok-config [-C DIR] check|dump|format|list|lsp\n", AboutText},
          TakeCommand,
          MissingCommand,
          [](const common::RunContext& context, const common::Operands& operands,
             const common::ProgramOptions& options) {
            return Said(context.status, RunCommand(context, operands, options));
          },
          true,
          kFlags};
}

Outcome Run(const common::RunContext& context, const std::vector<std::string>& args,
            EnterDirectory enter) {
  return common::RunCommandLine(context, args, ConfigProgram(), enter, [] { return true; });
}

Outcome Said(common::Console& status, const Outcome& outcome) {
  common::SayOutcome(status, outcome, "vok-config: cannot read the directory\n");
  // The call that failed, after what the run says of it.
  if (outcome.Cause()) status.Write(common::CauseLine("vok-config", *outcome.Cause()));
  return outcome;
}

Outcome CannotRun(const std::string& message) {
  return Outcome::Failed("vok-config: " + message + "\n", kCannotRun);
}

Outcome CannotRun(const std::string& message, common::IoStatus cause) {
  return Outcome::Failed("vok-config: " + message + "\n", std::move(cause), kCannotRun);
}

namespace {

Outcome DumpRecordOf(const common::RunContext& context, common::FileSystem& fs) {
  const std::string name = common::kSystemFile;
  const SystemFile sys = ReadSystemFile(fs);
  // The three refusals separate no usable file, a failed read and an empty file. The first two
  // pass on the file system's status as their cause.
  if (!sys.entry.file) return CannotRun("no readable " + name + " in this directory", sys.status);
  if (!sys.read) return CannotRun(name + " cannot be read", sys.status);
  if (sys.size == 0) return CannotRun(name + " is empty: it holds no record");
  if (sys.size < setup::kRecordSize) {
    context.status.Write(
        "vok-config: " + name + " has " + std::to_string(sys.size) +
        " bytes, not 920: the missing bytes count as 0, as vok-setup reads them\n");
  }
  // The text is written even when some fields cannot be expressed. Each of those is named on the
  // status console, and one is enough to fail the command.
  const RecordDump dump = DumpRecord(sys.Record());
  context.out.Write(dump.text);
  for (const std::string& problem : dump.problems) {
    context.status.Write("vok-config: cannot write " + problem + "\n");
  }
  return dump.problems.empty() ? Outcome::Ok() : Outcome::Failed();
}

}  // namespace

Outcome DumpBoard(const common::RunContext& context) {
  return common::WithFiles(
      context.directory, [&context](common::FileSystem& fs) { return DumpRecordOf(context, fs); });
}

}  // namespace vok_config
