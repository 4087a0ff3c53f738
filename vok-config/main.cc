/*
 * Gives Run the process's streams, file system, interrupts and arguments, then makes the exit code
 * from its outcome and from whether standard output was written whole.
 */
#include <string>
#include <vector>

#include "common/console.h"
#include "common/interrupts.h"
#include "common/os_file_system.h"
#include "vok-config/config_run.h"

int main(int argc, char** argv) {
  const bool stdout_open = common::PrepareStandardStreams();
  common::ProcessInterrupts interrupts;
  common::OsFileSystem fs;
  common::StdoutConsole out(interrupts);
  common::StderrConsole status(interrupts);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const common::Outcome outcome =
      vok_config::Run({fs, out, status, interrupts}, args, common::ChangeDirectory);
  // Finish comes before EndOfOutput, which needs its result beside the outcome.
  const bool output_whole = stdout_open && out.Finish();
  return common::EndProcess(vok_config::EndOfOutput(outcome, output_whole, status), interrupts);
}
