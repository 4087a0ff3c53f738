#include "vok-config/config_run.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "common/board_layout.h"
#include "common/board_lock.h"
#include "common/interrupts.h"
#include "vok-config/board_check.h"
#include "vok-config/board_files.h"
#include "vok-config/index_listing.h"
#include "vok-config/record_dump.h"

namespace vok_config {

namespace {

using common::Outcome;

constexpr int kCannotRun = 2;

constexpr const char* kCommands[] = {"check", "dump", "list"};

std::string AboutText() {
  const std::string set = common::kStartupFile;
  const std::string sys = common::kSystemFile;
  const std::string index = common::kIndexFile;
  return std::string(
             "Checks a Vok board in the current directory without changing it, or turns\n") +
         "its " + sys + " back into a startup file.\n\ncommands:\n" +
         "  check    reports each line of " + set + " that vok-setup would report, what\n" +
         "           vok-setup takes but was likely not meant, and data files whose\n" +
         "           size is not the one that " + sys + " asks for; exit 0 without\n" +
         "           errors, 1 with\n" +
         "  dump     prints a startup file that vok-setup compiles back into the same\n" +
         "           " + sys + "; exit 1 when a field of it cannot be written\n" +
         "  list     prints the dates and times that vok-idxconv would list after\n" +
         "           converting " + index + ", and on standard error how many records are in\n" +
         "           each layout; converts nothing\n";
}

std::optional<std::string> TakeCommand(const std::string& arg, const common::Operands& taken) {
  if (!taken.empty()) return "one command only: " + arg;
  if (std::find(std::begin(kCommands), std::end(kCommands), arg) == std::end(kCommands)) {
    return "unknown command " + arg;
  }
  return std::nullopt;
}

std::optional<std::string> MissingCommand(const common::Operands& operands) {
  if (operands.empty()) return "no command given";
  return std::nullopt;
}

Outcome RunCommand(const common::RunContext& context, const common::Operands& operands) {
  // Readers share the lock: they wait only for a run that changes the board.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kShared);
  if (lock.interrupted) return Outcome::Interrupted();
  const std::string& command = operands.front();
  if (command == "check") return CheckBoard(context);
  if (command == "dump") return DumpBoard(context);
  return ListIndex(context);
}

}  // namespace

common::Program ConfigProgram() {
  return {{"vok-config", "usage: vok-config [-C DIR] check|dump|list\n", AboutText},
          TakeCommand,
          MissingCommand,
          [](const common::RunContext& context, const common::Operands& operands,
             const common::ProgramOptions&) {
            return Said(context.status, RunCommand(context, operands));
          },
          true};
}

Outcome Run(const common::RunContext& context, const std::vector<std::string>& args,
            EnterDirectory enter) {
  return common::RunCommandLine(context, args, ConfigProgram(), enter, [] { return true; });
}

Outcome Said(common::Console& status, const Outcome& outcome) {
  if (outcome.IsUnlisted()) {
    status.Write("vok-config: cannot read the directory\n");
  } else if (!outcome.Message().empty()) {
    status.Write(outcome.Message());
  }
  return outcome;
}

Outcome CannotRun(const std::string& message) {
  return Outcome::Failed("vok-config: " + message + "\n", kCannotRun);
}

Outcome DumpBoard(const common::RunContext& context) {
  const std::string name = common::kSystemFile;
  const SystemFile sys = ReadSystemFile(context.fs);
  if (sys.entry.unlisted) return Outcome::Unlisted();
  if (!sys.entry.file) return CannotRun("no readable " + name + " in this directory");
  if (!sys.read) return CannotRun(name + " cannot be read");
  if (sys.size == 0) return CannotRun(name + " is empty: it holds no record");
  if (sys.size < setup::kRecordSize) {
    context.status.Write(
        "vok-config: " + name + " has " + std::to_string(sys.size) +
        " bytes, not 920: the missing bytes count as 0, as vok-setup reads them\n");
  }
  const RecordDump dump = DumpRecord(sys.Record());
  context.out.Write(dump.text);
  for (const std::string& problem : dump.problems) {
    context.status.Write("vok-config: cannot write " + problem + "\n");
  }
  return dump.problems.empty() ? Outcome::Ok() : Outcome::Failed();
}

}  // namespace vok_config
