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

constexpr int kCannotRun = 2;

int CannotRun(common::Console& status, const std::string& message) {
  status.Write("vok-config: " + message + "\n");
  return kCannotRun;
}

}  // namespace

int Run(const common::RunContext& context, const std::vector<std::string>& args,
        EnterDirectory enter) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.ok) {
    context.status.Write("vok-config: " + parsed.error + "\n");
    context.status.Write(kUsage);
    return kCannotRun;
  }
  const CommandLine& line = parsed.line;
  if (line.command == Command::kHelp) {
    context.out.Write(kHelp);
    return 0;
  }
  if (line.command == Command::kVersion) {
    context.out.Write("vok-config " VOK_VERSION "\n");
    return 0;
  }
  if (!line.directory.empty()) {
    if (const std::string why = enter(line.directory); !why.empty()) {
      return CannotRun(context.status, "cannot enter the directory " + line.directory + ": " + why);
    }
  }
  // Readers share the lock: they wait only for a run that changes the board.
  const common::BoardLock lock = common::LockBoard(context, common::LockMode::kShared);
  if (lock.interrupted) return common::kInterrupted;
  switch (line.command) {
    case Command::kCheck:
      return CheckBoard(context);
    case Command::kDump:
      return DumpBoard(context);
    case Command::kList:
      return ListIndex(context);
    default:
      return 0;
  }
}

int EndOfOutput(int code, bool output_whole, common::Console& status) {
  if (code == common::kInterrupted || output_whole) return code;
  // A check or a dump that did not reach its reader is no answer: a dump
  // redirected to a full disk would leave an empty startup file.
  status.Write("vok-config: standard output: write error\n");
  return kCannotRun;
}

int DumpBoard(const common::RunContext& context) {
  const std::string name = common::kSystemFile;
  const SystemFile sys = ReadSystemFile(context.fs);
  if (context.fs.ListingFailed()) {
    context.status.Write(kUnlistedDirectory);
    return 1;
  }
  if (!sys.entry.file) {
    return CannotRun(context.status, "no readable " + name + " in this directory");
  }
  if (!sys.read) return CannotRun(context.status, name + " cannot be read");
  if (sys.size == 0) return CannotRun(context.status, name + " is empty: it holds no record");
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
  return dump.problems.empty() ? 0 : 1;
}

}  // namespace vok_config
