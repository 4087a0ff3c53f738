#include "vok-config/config_run.h"

#include "common/board_lock.h"
#include "common/interrupts.h"
#include "vok-config/board_check.h"
#include "vok-config/board_files.h"
#include "vok-config/command_line.h"
#include "vok-config/index_listing.h"
#include "vok-config/record_dump.h"

namespace vok_config {

namespace {

using common::Outcome;

constexpr int kCannotRun = 2;

Outcome RunCommand(const common::RunContext& context, const std::vector<std::string>& args,
                   EnterDirectory enter) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.ok) return Outcome::Failed("vok-config: " + parsed.error + "\n" + kUsage, kCannotRun);
  const CommandLine& line = parsed.line;
  if (line.command == Command::kHelp) {
    context.out.Write(kHelp);
    return Outcome::Ok();
  }
  if (line.command == Command::kVersion) {
    context.out.Write("vok-config " VOK_VERSION "\n");
    return Outcome::Ok();
  }
  if (!line.directory.empty()) {
    if (const std::string why = enter(line.directory); !why.empty()) {
      return CannotRun("cannot enter the directory " + line.directory + ": " + why);
    }
  }
  // Readers share the lock: they wait only for a run that changes the board.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kShared);
  if (lock.interrupted) return Outcome::Interrupted();
  switch (line.command) {
    case Command::kCheck:
      return CheckBoard(context);
    case Command::kDump:
      return DumpBoard(context);
    case Command::kList:
      return ListIndex(context);
    default:
      return Outcome::Ok();
  }
}

}  // namespace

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

Outcome Run(const common::RunContext& context, const std::vector<std::string>& args,
            EnterDirectory enter) {
  return Said(context.status, RunCommand(context, args, enter));
}

Outcome EndOfOutput(const Outcome& outcome, bool output_whole, common::Console& status) {
  if (outcome.IsInterrupted() || output_whole) return outcome;
  // A check or a dump that did not reach its reader is no answer: a dump
  // redirected to a full disk would leave an empty startup file.
  status.Write("vok-config: standard output: write error\n");
  return Outcome::Failed({}, kCannotRun);
}

Outcome DumpBoard(const common::RunContext& context) {
  const SystemFile sys = ReadSystemFile(context.fs);
  if (sys.entry.unlisted) return Outcome::Unlisted();
  if (!sys.entry.file) return CannotRun("no readable ZIBBA.SYS in this directory");
  if (!sys.read) return CannotRun("ZIBBA.SYS cannot be read");
  if (sys.size == 0) return CannotRun("ZIBBA.SYS is empty: it holds no record");
  if (sys.size < setup::kRecordSize) {
    context.status.Write(
        "vok-config: ZIBBA.SYS has " + std::to_string(sys.size) +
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
